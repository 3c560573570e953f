/*
 * Turns touches into listener calls and into a press animation. On entering the scene the button
 * registers its touch listener, schedules the per-frame step and takes its touch area and resting
 * scale from the node. The touch handlers set no scale themselves: they record in m_pressed
 * whether the finger is inside, and update reads that flag and moves the scale through four steps.
 * A listener's onTap may remove the button, so the order of work around tap matters.
 */
#include "framework/KRButton.h"

#include <cstring>

#include "engine/input/Event.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/input/Touch.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"

namespace kestro {

namespace {

constexpr float kPressedScale = 1.15f;
// The pressed look advances per frame, not per second: each change takes 7 frames.
constexpr float kProgressPerFrame = 1.0f / 7.0f;

// The steps run in this order and return to kRest; update is the one place that advances them.
enum AnimationStep { kRest = 0, kGrowing = 1, kHeld = 2, kShrinking = 3 };
// isActive in the header compares with the literal 0, so kActive has to keep that value.
enum ActiveState { kActive = 0, kInactive = 1, kInactiveGray = 2 };

engine::EventDispatcher* dispatcher() {
    return engine::Director::getInstance()->getEventDispatcher();
}

// Removal also runs from destructors, which may come after the director has gone (shutdown).
void removeListener(engine::EventListener* listener) {
    if (engine::Director* director = engine::Director::getInstanceIfExists()) {
        director->getEventDispatcher()->removeEventListener(listener);
    }
}

// Walks the whole subtree below the node, because a picture may be nested deeper than a direct
// child. The node itself is left alone, and children that are not sprites are only passed through.
void applyProgram(engine::Node* node, engine::GLProgramState* state) {
    for (engine::Node* child : node->getChildren()) {
        if (auto* sprite = dynamic_cast<engine::Sprite*>(child)) {
            sprite->setGLProgramState(state);
        }
        applyProgram(child, state);
    }
}

}  // namespace

bool KRButton::Listener::onTap(KRButton*, engine::Touch*) {
    // A listener that does not override onTap counts as having handled the tap, so it gets no
    // onTapEnd from tap.
    return true;
}
void KRButton::Listener::onRepeat(KRButton*) {}
void KRButton::Listener::onTapBegin(KRButton*, engine::Touch*) {}
void KRButton::Listener::onTapEnd(KRButton*, engine::Touch*) {}
void KRButton::Listener::onDragBegin(KRButton*, engine::Touch*) {}
void KRButton::Listener::onDragUpdate(KRButton*, engine::Touch*) {}
void KRButton::Listener::onDragEnd(KRButton*, engine::Touch*) {}

KRButton* KRButton::create() {
    return createLayoutNode<KRButton>();
}

KRButton::KRButton() {
    _clear();
}

KRButton::~KRButton() {
    _removeTouchListener();
}

void KRButton::_clear() {
    // The pointer is dropped without a release, so this may run only while no touch listener is
    // held, as in the constructor.
    m_touchListener = nullptr;
    m_listener = nullptr;
    m_buttonId = 0;
    m_block = 1;
    m_touchRect = engine::Rect();
    m_sku.clear();
    m_baseScale = 1.0f;
    m_activeState = kActive;
    m_pressed = false;
    m_animationStep = kRest;
    m_animationProgress = 0.0f;
}

bool KRButton::onRegisterCustomProperty(engine::Ref* target, const char* name,
                                        const engine::LayoutValue& value) {
    if (target != this || name == nullptr) {
        return false;
    }
    if (std::strcmp(name, "id") == 0) {
        m_buttonId = value.intValue();
        return true;
    }
    if (std::strcmp(name, "block") == 0) {
        m_block = value.intValue();
        return true;
    }
    if (std::strcmp(name, "sku") == 0) {
        m_sku = value.stringValue();
        return true;
    }
    return false;
}

void KRButton::setActive(bool active, bool gray) {
    if (active) {
        m_activeState = kActive;
        _applyGray(false);
        return;
    }
    m_activeState = gray ? kInactiveGray : kInactive;
    _applyGray(gray);
}

bool KRButton::isGray() const {
    return m_activeState == kInactiveGray;
}

void KRButton::_applyGray(bool gray) {
    engine::GLProgramCache* cache = engine::GLProgramCache::getInstance();
    engine::GLProgram* program =
        cache->getGLProgram(gray ? "GRAY_SHADER" : engine::GLProgram::SHADER_POSITION_TEXTURE_COLOR_NO_MVP);
    // Without the program the sprites keep their present look, while the active state set by
    // setActive still applies.
    if (program == nullptr) {
        return;
    }
    applyProgram(this, engine::GLProgramState::getOrCreateWithGLProgram(program));
}

bool KRButton::isRecursiveVisible() const {
    for (const engine::Node* node = this; node != nullptr; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    return true;
}

// The touch is converted to the button's own space, so m_touchRect stays valid when the button
// moves or is scaled. All four edges count as inside: for a 200 x 80 button both x = 0 and x = 200
// hit.
bool KRButton::_isInside(engine::Touch* touch) const {
    const engine::Vec2 point = convertTouchToNodeSpace(touch);
    return point.x >= m_touchRect.origin.x && point.y >= m_touchRect.origin.y &&
           point.x <= m_touchRect.origin.x + m_touchRect.size.width &&
           point.y <= m_touchRect.origin.y + m_touchRect.size.height;
}

bool KRButton::_onTouchBegan(engine::Touch* touch, engine::Event* event) {
    // The active state and visibility are tested only here, so a press that has begun goes on
    // after setActive(false).
    if (!isActive() || !isRecursiveVisible() || !_isInside(touch)) {
        return false;
    }
    if (m_buttonId >= 0) {
        m_pressed = true;
    }
    if (m_listener != nullptr) {
        m_listener->onTapBegin(this, touch);
    }
    if (m_block != 0) {
        event->stopPropagation();
    }
    return true;
}

void KRButton::_onTouchMoved(engine::Touch* touch, engine::Event* event) {
    // Sliding off the button clears the pressed state and sliding back sets it again, so the look
    // follows the finger during one touch.
    m_pressed = _isInside(touch);
    if (m_pressed && m_block != 0) {
        event->stopPropagation();
    }
}

void KRButton::_onTouchEnded(engine::Touch* touch, engine::Event* event) {
    // Both this test and the reset of m_pressed come before tap, since the button may no longer
    // exist once tap returns true.
    const bool inside = _isInside(touch);
    // A touch that ends outside must not leave the button in its held look.
    m_pressed = false;
    if (!inside || m_listener == nullptr) {
        return;
    }
    if (tap(touch)) {
        return;  // the screen may have removed this button
    }
    if (m_block != 0) {
        event->stopPropagation();
    }
}

bool KRButton::tap(engine::Touch* touch) {
    if (m_listener == nullptr) {
        return false;
    }
    // After a true result no member may be read, because onTap may have deleted this object.
    if (m_listener->onTap(this, touch)) {
        return true;
    }
    m_listener->onTapEnd(this, touch);
    return false;
}

// A cancelled touch is no tap: the listener gets onTapEnd without onTap, and only when the touch
// was still inside.
void KRButton::_onTouchCancelled(engine::Touch* touch, engine::Event* event) {
    m_pressed = false;
    if (!_isInside(touch)) {
        return;
    }
    if (m_listener != nullptr) {
        m_listener->onTapEnd(this, touch);
    }
    if (m_block != 0) {
        event->stopPropagation();
    }
}

// Takes the size and scale of this moment. A later change of either does not reach the touch area
// or the animation until this runs again, which onEnter does each time.
void KRButton::onStart() {
    const engine::Size& size = getContentSize();
    m_touchRect = engine::Rect(0.0f, 0.0f, size.width, size.height);
    m_baseScale = getScale();
}

void KRButton::update(float) {
    // A negative id keeps the scale untouched here, whatever m_pressed says.
    if (m_buttonId < 0) {
        return;
    }
    const float target = m_baseScale * kPressedScale;
    const float range = target - m_baseScale;
    switch (m_animationStep) {
        case kRest:
            if (m_pressed) {
                m_animationProgress = 0.0f;
                m_animationStep = kGrowing;
            }
            break;
        case kGrowing:
            if (!m_pressed) {
                m_animationStep = kHeld;  // the shrink starts in a later frame
                break;
            }
            m_animationProgress += kProgressPerFrame;
            if (m_animationProgress > 1.0f) {
                m_animationStep = kHeld;
                // Without the cap the square below would rise again past 1: at 8/7 and a base
                // scale of 1 the button would dip from 1.15 to about 1.147.
                m_animationProgress = 1.0f;
            }
            // The growth is fast at first and slows towards the target. With a base scale of 1 the
            // range is 0.15, so progress 1/7 gives 1.15 - (6/7)² x 0.15, about 1.04, and progress
            // 1 gives 1.15.
            setScale(target - (1.0f - m_animationProgress) * (1.0f - m_animationProgress) * range);
            break;
        case kHeld:
            if (!m_pressed) {
                m_animationStep = kShrinking;
                m_animationProgress = 0.0f;
            }
            break;
        // A press that begins during the shrink is not looked at until the step is kRest again.
        case kShrinking:
            if (m_animationProgress > 1.0f) {
                m_animationStep = kRest;
                // Progress is set to exactly 1 so that the last scale is m_baseScale itself with
                // no remainder. The addition below then passes 1 again, but kRest zeroes it at the
                // next press.
                m_animationProgress = 1.0f;
            }
            // The shrink starts from the full pressed scale even when a quick tap ended the growth
            // early. With a base of 1 it sets 1.15, then about 1.11, and eases to 1.
            setScale(m_baseScale + (1.0f - m_animationProgress) * (1.0f - m_animationProgress) * range);
            m_animationProgress += kProgressPerFrame;
            break;
        default:
            break;
    }
}

void KRButton::onEnter() {
    engine::Node::onEnter();
    // Entering again must not leave an earlier listener registered, or one touch would be reported
    // twice.
    _removeTouchListener();
    m_touchListener =
        engine::EventListenerTouchOneByOne::create(this, &KRButton::_onTouchBegan, &KRButton::_onTouchMoved,
                                                   &KRButton::_onTouchEnded, &KRButton::_onTouchCancelled);
    if (m_touchListener != nullptr) {
        // This reference belongs to the button and is given back in _removeTouchListener.
        m_touchListener->retain();
        // Swallowing stays off because it would hold for each touch the button accepts; the
        // handlers stop the event themselves, depending on m_block.
        m_touchListener->setSwallowTouches(false);
        dispatcher()->addEventListenerWithSceneGraphPriority(m_touchListener, this);
    }
    scheduleUpdate();
    onStart();
}

void KRButton::onExit() {
    KRNode::onExit();
    _removeTouchListener();
}

// Called on enter, on exit and from the destructor, so it must bear repeated calls: the pointer is
// cleared after the release. The dispatcher lets go first, while the button's reference still
// keeps the listener alive.
void KRButton::_removeTouchListener() {
    if (m_touchListener == nullptr) {
        return;
    }
    removeListener(m_touchListener);
    m_touchListener->release();
    m_touchListener = nullptr;
}

}  // namespace kestro
