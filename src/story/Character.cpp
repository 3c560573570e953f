/*
 * Turns a character status into a picture on the stage and plays the burst-out. setCharacterData
 * changes nothing until both position and image are found; picture and colour treatment then go to
 * the sprite, place and scale to this node. runAnimation copies whatever picture and program the
 * sprite has at that moment, so the data has to be set first. The animation state goes from none
 * to running to finished, and no later step returns it to none.
 */
#include "story/Character.h"

#include <cmath>
#include <cstring>

#include "data/MasterDataManager.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/FadeTo.h"
#include "engine/actions/ScaleTo.h"
#include "engine/actions/Sequence.h"
#include "engine/actions/Spawn.h"
#include "engine/base/Log.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "story/CharacterImageData.h"
#include "story/CharacterPositionData.h"
#include "story/GameManager.h"
#include "story/LayoutBinding_internal.h"

namespace {

constexpr float kDesignWidth = 640.0f;
constexpr float kDesignHeight = 1136.0f;
// Of the burst-out's length: how long each fade lasts, and the step between two after-images.
constexpr float kFadeShare = 0.5f;
constexpr float kAfterImageStepShare = 0.1f;

// A NaN or infinite value would spoil the transform of the node and its children. Zero and
// negative values count as usable.
bool isUsable(const CharacterPositionData* position) {
    return std::isfinite(position->x) && std::isfinite(position->y) && std::isfinite(position->getScale());
}

}  // namespace

Character* Character::create() {
    return kestro::createLayoutNode<Character>();
}

Character::Character() {
    _clear();
}

Character::~Character() {
    _destroy();
}

void Character::_clear() {
    m_animationState = kAnimationNone;
    m_shaderId = 1;
}

void Character::_destroy() {
    m_character = nullptr;
}

bool Character::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    if (target != this || name == nullptr) {
        return false;
    }
    if (std::strcmp(name, "character") == 0) {
        return story_layout::bindMember(m_character, node);
    }
    return false;
}

void Character::completedAnimationSequenceNamed(const std::string&) {
    story_layout::stopListening(this, this);
}

// The names are keys into GLProgramCache, so the grey and sepia programs must be registered under
// exactly these strings before setCharacterData asks for them.
const char* Character::getShaderName(int shaderId) {
    switch (shaderId) {
        case 2:
            return "GRAY_SHADER";
        case 3:
            return "SEPIA_SHADER";
        default:
            return engine::GLProgram::SHADER_POSITION_TEXTURE_COLOR_NO_MVP;
    }
}

void Character::setCharacterData(const SceneMasterData::CharacterStatus& status) {
    const MasterDataManager* master = MasterDataManager::getInstance();
    if (master == nullptr) {
        return;
    }
    const CharacterPositionData* position =
        master->getCharacterPositionData(status.characterId, status.positionId);
    const CharacterImageData* image =
        master->getCharacterImageData(status.characterId, status.characterStyleId, status.expressionId);
    if (position == nullptr || image == nullptr || !isUsable(position)) {
        // Tested first, since a missing position or image may simply follow from an unknown
        // character. When both are missing for a known character, only the position is reported.
        if (master->getCharacterMasterData(status.characterId) == nullptr) {
            engine::logWarning("story", "no character %d: its sprite is left as it is", status.characterId);
        } else if (position == nullptr || !isUsable(position)) {
            engine::logWarning("story", "character %d has no usable position %d: its sprite is left as it is",
                               status.characterId, status.positionId);
        } else {
            engine::logWarning(
                "story", "character %d has no image for style %d, expression %d: its sprite is left as it is",
                status.characterId, status.characterStyleId, status.expressionId);
        }
        return;
    }

    const GameManager* game = GameManager::getInstance();
    engine::Texture2D* texture = game != nullptr ? game->getCharacterTexture(image) : nullptr;
    engine::GLProgram* program =
        engine::GLProgramCache::getInstance()->getGLProgram(getShaderName(status.shaderId));
    m_shaderId = status.shaderId;
    if (m_character) {
        if (texture != nullptr) {
            m_character->setSpriteFrame(engine::SpriteFrame::createWithTexture(
                texture, engine::Rect(engine::Vec2::ZERO, texture->getContentSize())));
            // Undoes the hiding by an earlier status whose picture could not be loaded.
            m_character->setVisible(true);
        } else {
            m_character->setVisible(false);
        }
        m_character->setGLProgram(program);
    }
    // Positions are shares of the 640 by 1136 design area: x 0.5 and y 0.25 put the node at 320,
    // 284. This is applied even when the sprite was just hidden.
    setPosition(position->x * kDesignWidth, position->y * kDesignHeight);
    setScale(position->getScale());
}

void Character::runAnimation(int animationId, float duration) {
    if (animationId != kBurstOutAnimation) {
        return;
    }
    m_animationState = kAnimationRunning;
    // With a duration of 2 seconds each fade lasts 1 second and the after-images start at 0.2,
    // 0.4, 0.6, 0.8 and 1.0, so the last one ends at 2.0, just as the state turns to finished.
    // More after-images or larger shares would run past that end.
    const float fade = duration * kFadeShare;
    const float step = duration * kAfterImageStepShare;
    engine::Sprite* sprite = m_character.get();
    if (sprite != nullptr) {
        _runScaleAction(sprite, 0.0f, fade);
    }
    for (int k = 1; k <= kAfterImageCount; ++k) {
        engine::Sprite* afterImage = engine::Sprite::create();
        if (afterImage == nullptr) {
            continue;
        }
        if (sprite != nullptr) {
            if (sprite->getTexture() != nullptr) {
                afterImage->setSpriteFrame(engine::SpriteFrame::createWithTexture(
                    sprite->getTexture(),
                    engine::Rect(engine::Vec2::ZERO, sprite->getTexture()->getContentSize())));
            }
            // Sharing the sprite's program keeps the grey or sepia look on the copies, and the
            // copied visibility keeps them hidden when the character's picture is hidden.
            afterImage->setGLProgram(sprite->getGLProgram());
            afterImage->setAnchorPoint(sprite->getAnchorPoint());
            afterImage->setPosition(sprite->getPosition());
            afterImage->setVisible(sprite->isVisible());
        }
        addChild(afterImage);
        _runScaleAction(afterImage, k * step, fade);
    }
    // The end is timed on the node itself, so that it comes even when an after-image could not be
    // made; the action keeps the node alive until then.
    runAction(engine::Sequence::create(
        {engine::DelayTime::create(duration),
         engine::CallFunc::create([this]() { m_animationState = kAnimationFinished; })}));
}

// The scale is an absolute target for the child and is multiplied by this node's own: at a
// position scale of 0.8 the picture ends at 0.8 * 1.5 = 1.2 times its size.
void Character::_runScaleAction(engine::Node* node, float delay, float duration) {
    node->runAction(engine::Sequence::create(
        {engine::DelayTime::create(delay),
         engine::Spawn::create(
             {engine::FadeOut::create(duration), engine::ScaleTo::create(duration, kBurstOutScale)})}));
}
