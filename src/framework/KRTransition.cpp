/*
 * Moves a background sprite through the states idle, start requested, running and ending, one
 * update at a time. The two start methods attach a fresh program state, store duration, callback
 * and colour type, and request the start; update does all the counting, and it is scheduled by
 * onEnter, so nothing advances off stage. The next picture waits in m_nextTexture until the ending
 * step swaps it in. Leaving the stage puts the state back to idle through _clear, so a transition
 * cut off that way does not reach its callback.
 */
#include "framework/KRTransition.h"

#include <algorithm>
#include <new>

#include "engine/render/GLProgramCache.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"

namespace kestro {

namespace {

enum State { kIdle = 0, kStartRequested = 1, kRunning = 2, kEnding = 3 };
constexpr int kNormalColours = 1;

}  // namespace

KRTransition* KRTransition::create() {
    return engine::autoreleased(new (std::nothrow) KRTransition(), &KRTransition::init);
}

KRTransition* KRTransition::create(const std::string& file) {
    return engine::autoreleased(new (std::nothrow) KRTransition(),
                                [&file](KRTransition* sprite) { return sprite->initWithFile(file); });
}

KRTransition* KRTransition::create(const std::string& file, const engine::Rect& rect) {
    return engine::autoreleased(new (std::nothrow) KRTransition(), [&](KRTransition* sprite) {
        engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage(file);
        // An image that yields no texture fails the initialisation here, before initWithTexture
        // could be given null.
        return texture != nullptr && sprite->initWithTexture(texture, rect);
    });
}

KRTransition* KRTransition::createWithTexture(engine::Texture2D* texture) {
    return engine::autoreleased(new (std::nothrow) KRTransition(), [texture](KRTransition* sprite) {
        return sprite->initWithTexture(texture, engine::Rect::ZERO);
    });
}

KRTransition* KRTransition::createWithSpriteFrame(engine::SpriteFrame* frame) {
    return engine::autoreleased(new (std::nothrow) KRTransition(),
                                [frame](KRTransition* sprite) { return sprite->initWithSpriteFrame(frame); });
}

KRTransition* KRTransition::createWithSpriteFrameName(const std::string& name) {
    return engine::autoreleased(new (std::nothrow) KRTransition(), [&name](KRTransition* sprite) {
        engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
        return frame != nullptr && sprite->initWithSpriteFrame(frame);
    });
}

KRTransition::KRTransition() {
    // These two have no initialiser in the class, and _clear releases whatever non-null pointer it
    // finds in them, so they must be null before it is called.
    m_programState = nullptr;
    m_nextTexture = nullptr;
    _clear();
}

KRTransition::~KRTransition() {
    if (m_programState != nullptr) {
        m_programState->release();
    }
    if (m_nextTexture != nullptr) {
        m_nextTexture->release();
    }
}

void KRTransition::_clear() {
    m_shaderType = kNormalColours;
    m_state = kIdle;
    if (m_programState != nullptr) {
        m_programState->release();
    }
    m_programState = nullptr;
    _setNextTexture(nullptr);
    m_duration = 0.0f;
    m_elapsed = 0.0f;
}

void KRTransition::_setNextTexture(engine::Texture2D* texture) {
    // The new texture is retained before the old one is released; with the same texture passed
    // twice, the other order could destroy it in between.
    if (texture != nullptr) {
        texture->retain();
    }
    if (m_nextTexture != nullptr) {
        m_nextTexture->release();
    }
    m_nextTexture = texture;
}

bool KRTransition::_attachProgram(const char* name) {
    engine::GLProgram* program = engine::GLProgramCache::getInstance()->getGLProgram(name);
    engine::GLProgramState* created = engine::GLProgramState::create(program);
    // Failure returns before anything is changed, so the previous program state stays attached.
    if (created == nullptr) {
        return false;
    }
    created->retain();
    if (m_programState != nullptr) {
        m_programState->release();
    }
    m_programState = created;
    setGLProgramState(m_programState);
    return true;
}

void KRTransition::_setTexture(engine::Texture2D* texture) {
    setTexture(texture);
    // Without a texture there is no size to take over, so the old rectangle and content size stay.
    if (texture == nullptr) {
        return;
    }
    const engine::Size size = texture->getContentSize();
    setTextureRect(engine::Rect(0.0f, 0.0f, size.width, size.height));
    setContentSize(size);
}

void KRTransition::setBackgroundTexture(engine::Texture2D* texture, int type) {
    m_state = kIdle;
    // Type 0 means "keep the present colour type"; the uniforms are then left alone too.
    if (type != 0) {
        m_shaderType = type;
    }
    if (m_programState == nullptr) {
        _attachProgram("QUAKE_SHADER");
    }
    if (m_programState != nullptr && type != 0) {
        m_programState->setUniformFloat("u_Rate", 0.0f);
        m_programState->setUniformInt("u_ShaderType", m_shaderType);
    }
    _setTexture(texture);
    fitToScreen();
}

void KRTransition::quakeTransitionStart(const EndCallback& callback, float seconds, int type) {
    m_shaderType = type;
    if (_attachProgram("QUAKE_SHADER")) {
        m_programState->setUniformFloat("u_Rate", 0.0f);
        m_programState->setUniformInt("u_ShaderType", m_shaderType);
    }
    m_elapsed = 0.0f;
    m_duration = seconds;
    m_endCallback = callback;
    m_state = kStartRequested;
}

void KRTransition::ruleTransitionStart(engine::Texture2D* mask, engine::Texture2D* next,
                                       const EndCallback& callback, float seconds, int nextType) {
    if (_attachProgram("ALPHA_MASK")) {
        if (mask != nullptr) {
            m_programState->setUniformTexture("mask_texture", mask);
        }
        m_programState->setUniformFloat("u_Rate", 0.0f);
        if (next != nullptr) {
            m_programState->setUniformTexture("next_texture", next);
        }
        // Sent before m_shaderType takes the new value below: during the wipe the old picture
        // keeps its own colour type while the next one already uses nextType.
        m_programState->setUniformInt("u_ShaderType", m_shaderType);
        m_programState->setUniformInt("u_NextShaderType", nextType);
    }
    _setNextTexture(next);
    m_shaderType = nextType;
    m_elapsed = 0.0f;
    m_duration = seconds;
    m_endCallback = callback;
    m_state = kStartRequested;
}

void KRTransition::fitToScreen() {
    const engine::Size& size = getContentSize();
    // Guards the divisions below. The larger ratio wins, so the picture covers the area and may
    // overhang on one axis: a 640x480 picture on a 1280x720 area gives ratios 2 and 1.5, is scaled
    // by 2 and ends up 1280x960.
    if (size.width <= 0.0f || size.height <= 0.0f) {
        return;
    }
    const engine::Size design = engine::Director::getInstance()->getWinSize();
    setScale(std::max(design.width / size.width, design.height / size.height));
}

void KRTransition::update(float dt) {
    switch (m_state) {
        // This frame's dt is not counted, so time spent preparing the transition does not shorten
        // it. With a duration of 0.5 and a dt of 0.25, the first update only starts, the next two
        // give rates 0.5 and 1, the fourth passes the duration and selects the ending state, and
        // the fifth swaps the picture and calls back.
        case kStartRequested:
            m_state = kRunning;
            break;
        case kRunning: {
            m_elapsed += dt;
            float rate = 0.0f;
            // Without a program (a shader that did not compile) the transition still ends on time.
            if (m_elapsed > m_duration) {
                rate = 1.0f;
                m_state = kEnding;
            } else if (m_duration > 0.0f) {
                rate = m_elapsed / m_duration;
            }
            if (m_programState != nullptr) {
                m_programState->setUniformFloat("u_Rate", rate);
            }
            break;
        }
        case kEnding: {
            // Idle is set before the callback runs, so isTransitionEnd is already true there and a
            // transition started by the callback is not overwritten afterwards.
            m_state = kIdle;
            if (m_nextTexture != nullptr) {
                engine::Texture2D* texture = m_nextTexture;
                // Clearing m_nextTexture may drop the last reference, so the texture is held until
                // the sprite has taken it over.
                texture->retain();
                _setNextTexture(nullptr);
                _setTexture(texture);
                texture->release();
                fitToScreen();
                if (m_programState != nullptr) {
                    m_programState->setUniformFloat("u_Rate", 0.0f);
                    m_programState->setUniformInt("u_ShaderType", m_shaderType);
                }
            }
            if (m_endCallback) {
                // Called through a copy, because the callback may start another transition and so
                // replace m_endCallback while it is still executing.
                const EndCallback callback = m_endCallback;
                callback(this);
            }
            break;
        }
        default:
            break;
    }
}

void KRTransition::onEnter() {
    engine::Sprite::onEnter();
    scheduleUpdate();
}

void KRTransition::onExit() {
    _clear();
    unscheduleUpdate();
    engine::Sprite::onExit();
}

}  // namespace kestro
