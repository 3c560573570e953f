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
    _removeListeners();
    _destroy();
}

void KRLayer::_clear() {
    touchListener = nullptr;
    touchesListener = nullptr;
}

void KRLayer::_destroy() {}

void KRLayer::initTouches() {
    enableTouch(0);
}

void KRLayer::onStart() {}

void KRLayer::onEnd() {}

void KRLayer::lxTouchLongTapped(engine::Touch*, engine::Event*) {}

void KRLayer::enableTouch(int priority) {
    if (touchListener != nullptr) {
        removeListener(touchListener);
        touchListener->release();
        touchListener = nullptr;
    }
    touchListener = engine::EventListenerTouchOneByOne::create();
    if (touchListener == nullptr)
        return;
    touchListener->retain();
    touchListener->onTouchBegan = [this](engine::Touch* t, engine::Event* e) { return onTouchBegan(t, e); };
    touchListener->onTouchMoved = [this](engine::Touch* t, engine::Event* e) { onTouchMoved(t, e); };
    touchListener->onTouchEnded = [this](engine::Touch* t, engine::Event* e) { onTouchEnded(t, e); };
    touchListener->onTouchCancelled = [this](engine::Touch* t, engine::Event* e) { onTouchCancelled(t, e); };
    touchListener->setSwallowTouches(false);
    if (priority != 0) {
        dispatcher()->addEventListenerWithFixedPriority(touchListener, priority);
    } else {
        dispatcher()->addEventListenerWithSceneGraphPriority(touchListener, this);
    }
}

void KRLayer::enableTouches(int priority) {
    if (touchesListener != nullptr) {
        removeListener(touchesListener);
        touchesListener->release();
        touchesListener = nullptr;
    }
    touchesListener = engine::EventListenerTouchAllAtOnce::create();
    if (touchesListener == nullptr)
        return;
    touchesListener->retain();
    using Touches = std::vector<engine::Touch*>;
    touchesListener->onTouchesBegan = [this](const Touches& t, engine::Event* e) { onTouchesBegan(t, e); };
    touchesListener->onTouchesMoved = [this](const Touches& t, engine::Event* e) { onTouchesMoved(t, e); };
    touchesListener->onTouchesEnded = [this](const Touches& t, engine::Event* e) { onTouchesEnded(t, e); };
    touchesListener->onTouchesCancelled = [this](const Touches& t, engine::Event* e) {
        onTouchesCancelled(t, e);
    };
    if (priority != 0) {
        dispatcher()->addEventListenerWithFixedPriority(touchesListener, priority);
    } else {
        dispatcher()->addEventListenerWithSceneGraphPriority(touchesListener, this);
    }
}

void KRLayer::_removeListeners() {
    if (touchListener != nullptr) {
        removeListener(touchListener);
        touchListener->release();
        touchListener = nullptr;
    }
    if (touchesListener != nullptr) {
        removeListener(touchesListener);
        touchesListener->release();
        touchesListener = nullptr;
    }
}

bool KRLayer::_checkVisible() const {
    for (const engine::Node* node = this; node != nullptr; node = node->getParent()) {
        if (!node->isVisible())
            return false;
    }
    return true;
}

bool KRLayer::_isStartInside(const engine::Touch* touch) const {
    const engine::Vec2 point = convertToNodeSpace(touch->getStartLocation());
    const engine::Size& size = getContentSize();
    return point.x >= 0.0f && point.y >= 0.0f && point.x <= size.width && point.y <= size.height;
}

bool KRLayer::onTouchBegan(engine::Touch* touch, engine::Event* event) {
    if (!_checkVisible())
        return false;
    if (_isStartInside(touch))
        event->stopPropagation();
    return true;
}

void KRLayer::onTouchMoved(engine::Touch* touch, engine::Event* event) {
    if (_isStartInside(touch))
        event->stopPropagation();
}

void KRLayer::onTouchEnded(engine::Touch* touch, engine::Event* event) {
    if (_isStartInside(touch))
        event->stopPropagation();
}

void KRLayer::onTouchCancelled(engine::Touch* touch, engine::Event* event) {
    if (_isStartInside(touch))
        event->stopPropagation();
}

void KRLayer::onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event) {
    if (touches.empty())
        return;
    if (_checkVisible() && _isStartInside(touches.front()))
        event->stopPropagation();
}

void KRLayer::onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event) {
    if (!touches.empty() && _isStartInside(touches.front()))
        event->stopPropagation();
}

void KRLayer::onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event) {
    if (!touches.empty() && _isStartInside(touches.front()))
        event->stopPropagation();
}

void KRLayer::onTouchesCancelled(const std::vector<engine::Touch*>& touches, engine::Event* event) {
    if (!touches.empty() && _isStartInside(touches.front()))
        event->stopPropagation();
}

void KRLayer::onEnter() {
    engine::Layer::onEnter();
    initTouches();
    scheduleUpdate();
    onStart();
}

void KRLayer::onExit() {
    onEnd();
    _destroy();
    _removeListeners();
    unscheduleUpdate();
    engine::Layer::onExit();
}

}  // namespace kestro
