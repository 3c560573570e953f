/*
 * Keeps touches that begin on a layer from travelling on to other listeners, and gives the layout
 * reader do-nothing answers by default. Entering the stage installs the single-touch listener,
 * schedules the update and calls the start hook; leaving calls the end hook and then undoes the
 * rest. Both listener kinds end in the virtual touch handlers, which share one test of where the
 * touch started. The layer holds its own reference to each listener, so replacing or dropping one
 * means unregistering it and then releasing it.
 */
#include "framework/KRLayer.h"

#include "engine/input/Event.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouchAllAtOnce.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/input/Touch.h"
#include "engine/scene/Director.h"

namespace kestro {

namespace {

engine::EventDispatcher* dispatcher() {
    return engine::Director::getInstance()->getEventDispatcher();
}

// Removal also runs from destructors, which may come after the director has gone (shutdown).
void removeListener(engine::EventListener* listener) {
    if (engine::Director* director = engine::Director::getInstanceIfExists()) {
        director->getEventDispatcher()->removeEventListener(listener);
    }
}

}  // namespace

KRLayer::KRLayer() {
    _clear();
}

KRLayer::~KRLayer() {
    // Needed for a layer that had touches enabled but never left the stage; after onExit both
    // pointers are already null and this does nothing.
    _removeListeners();
    _destroy();
}

// Only nulls the pointers without releasing anything, so it must not run while a listener is held.
void KRLayer::_clear() {
    m_touchListener = nullptr;
    m_touchesListener = nullptr;
}

void KRLayer::_destroy() {}

void KRLayer::initTouches() {
    enableTouch(0);
}

void KRLayer::onStart() {}

void KRLayer::onEnd() {}

bool KRLayer::onRegisterVariable(engine::Ref*, const char*, engine::Node*) {
    return false;
}

void KRLayer::completedAnimationSequenceNamed(const std::string&) {}

engine::MenuHandler KRLayer::onRegisterMenuItem(engine::Ref*, const char*) {
    return [](engine::Ref*) {};
}

engine::CallFuncHandler KRLayer::onRegisterCallFunction(engine::Ref*, const char*) {
    return [](engine::Node*) {};
}

engine::MenuHandler KRLayer::onResolveMenuItemSelector(engine::Ref* target, const std::string& selector) {
    // The name pointer is valid only during this call, so an override that wants to keep it must
    // copy the text.
    return onRegisterMenuItem(target, selector.c_str());
}

engine::CallFuncHandler KRLayer::onResolveCallFuncSelector(engine::Ref* target, const std::string& selector) {
    return onRegisterCallFunction(target, selector.c_str());
}

engine::ControlHandler KRLayer::onResolveControlSelector(engine::Ref*, const std::string&) {
    return [](engine::Ref*, int) {};
}

bool KRLayer::onAssignLayoutMember(engine::Ref* target, const std::string& memberName, engine::Node* node) {
    return onRegisterVariable(target, memberName.c_str(), node);
}

bool KRLayer::onAssignLayoutCustomProperty(engine::Ref*, const std::string&, const engine::LayoutValue&) {
    return false;
}

void KRLayer::lxTouchLongTapped(engine::Touch*, engine::Event*) {}

void KRLayer::enableTouch(int priority) {
    // The old listener goes first, so a second call replaces it; otherwise both would deliver and
    // each touch would be handled twice.
    if (m_touchListener != nullptr) {
        removeListener(m_touchListener);
        m_touchListener->release();
        m_touchListener = nullptr;
    }
    // Through the virtual handlers, so that a subclass's overrides take the touches.
    m_touchListener =
        engine::EventListenerTouchOneByOne::create(this, &KRLayer::onTouchBegan, &KRLayer::onTouchMoved,
                                                   &KRLayer::onTouchEnded, &KRLayer::onTouchCancelled);
    if (m_touchListener == nullptr) {
        return;
    }
    // This reference keeps the pointer usable for the later unregistering, whatever the dispatcher
    // does with its own.
    m_touchListener->retain();
    // Claiming a touch must not withhold it from others by itself; the handlers stop propagation
    // only for touches that started inside.
    m_touchListener->setSwallowTouches(false);
    // Zero selects the scene-graph order, so a fixed priority of 0 cannot be requested: -1
    // registers at fixed priority -1, 0 registers by the layer's place in the scene.
    if (priority != 0) {
        dispatcher()->addEventListenerWithFixedPriority(m_touchListener, priority);
    } else {
        dispatcher()->addEventListenerWithSceneGraphPriority(m_touchListener, this);
    }
}

void KRLayer::enableTouches(int priority) {
    if (m_touchesListener != nullptr) {
        removeListener(m_touchesListener);
        m_touchesListener->release();
        m_touchesListener = nullptr;
    }
    m_touchesListener = engine::EventListenerTouchAllAtOnce::create();
    if (m_touchesListener == nullptr) {
        return;
    }
    m_touchesListener->retain();
    using Touches = std::vector<engine::Touch*>;
    // The callbacks capture a bare pointer to the layer, so the listener has to be unregistered
    // before the layer is destroyed.
    m_touchesListener->onTouchesBegan = [this](const Touches& t, engine::Event* e) { onTouchesBegan(t, e); };
    m_touchesListener->onTouchesMoved = [this](const Touches& t, engine::Event* e) { onTouchesMoved(t, e); };
    m_touchesListener->onTouchesEnded = [this](const Touches& t, engine::Event* e) { onTouchesEnded(t, e); };
    m_touchesListener->onTouchesCancelled = [this](const Touches& t, engine::Event* e) {
        onTouchesCancelled(t, e);
    };
    if (priority != 0) {
        dispatcher()->addEventListenerWithFixedPriority(m_touchesListener, priority);
    } else {
        dispatcher()->addEventListenerWithSceneGraphPriority(m_touchesListener, this);
    }
}

// Runs from both onExit and the destructor; nulling each pointer prevents a second release.
void KRLayer::_removeListeners() {
    if (m_touchListener != nullptr) {
        removeListener(m_touchListener);
        m_touchListener->release();
        m_touchListener = nullptr;
    }
    if (m_touchesListener != nullptr) {
        removeListener(m_touchesListener);
        m_touchesListener->release();
        m_touchesListener = nullptr;
    }
}

bool KRLayer::_checkVisible() const {
    // The visible flag belongs to one node alone, so a hidden parent is found only by walking up
    // until there is no parent left.
    for (const engine::Node* node = this; node != nullptr; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    return true;
}

bool KRLayer::_isStartInside(const engine::Touch* touch) const {
    // Converting to the layer's own coordinates lets the test use the plain content size. The
    // edges count as inside: for a 100 x 50 layer, (100, 50) is inside and (100.5, 50) is not.
    const engine::Vec2 point = convertToNodeSpace(touch->getStartLocation());
    const engine::Size& size = getContentSize();
    return point.x >= 0.0f && point.y >= 0.0f && point.x <= size.width && point.y <= size.height;
}

bool KRLayer::onTouchBegan(engine::Touch* touch, engine::Event* event) {
    // Refusing the touch here means its later moves and end are not delivered. Visibility is
    // tested only at this point, so a layer hidden during a touch still handles the rest of it.
    if (!_checkVisible()) {
        return false;
    }
    if (_isStartInside(touch)) {
        event->stopPropagation();
    }
    return true;
}

void KRLayer::onTouchMoved(engine::Touch* touch, engine::Event* event) {
    if (_isStartInside(touch)) {
        event->stopPropagation();
    }
}

void KRLayer::onTouchEnded(engine::Touch* touch, engine::Event* event) {
    if (_isStartInside(touch)) {
        event->stopPropagation();
    }
}

void KRLayer::onTouchCancelled(engine::Touch* touch, engine::Event* event) {
    if (_isStartInside(touch)) {
        event->stopPropagation();
    }
}

void KRLayer::onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event) {
    if (touches.empty()) {
        return;
    }
    // The first touch decides for the whole event: if it started outside, the event travels on
    // even when a second one started inside. The empty check above must come first, since front()
    // needs an element.
    if (_checkVisible() && _isStartInside(touches.front())) {
        event->stopPropagation();
    }
}

void KRLayer::onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event) {
    if (!touches.empty() && _isStartInside(touches.front())) {
        event->stopPropagation();
    }
}

void KRLayer::onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event) {
    if (!touches.empty() && _isStartInside(touches.front())) {
        event->stopPropagation();
    }
}

void KRLayer::onTouchesCancelled(const std::vector<engine::Touch*>& touches, engine::Event* event) {
    if (!touches.empty() && _isStartInside(touches.front())) {
        event->stopPropagation();
    }
}

void KRLayer::onEnter() {
    engine::Layer::onEnter();
    // Done on each entry because onExit drops the listeners. A subclass that wants multi-touch
    // should call enableTouches from here or from onStart, so that it is restored as well.
    initTouches();
    scheduleUpdate();
    onStart();
}

void KRLayer::onExit() {
    // The end hook runs while the listeners and the update are still in place.
    onEnd();
    _destroy();
    _removeListeners();
    unscheduleUpdate();
    engine::Layer::onExit();
}

}  // namespace kestro
