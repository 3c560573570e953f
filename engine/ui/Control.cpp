/*
 * Keeps a list of handlers with event masks, reports events to them, and ties a touch listener to
 * the control's time on stage. Touches reach the virtual hooks, where a subclass decides which
 * events to send through sendActionsForControlEvents. Registrations are shared objects, so a
 * removal made by a handler is seen by the dispatch already running. The enabled flag and the
 * visibility of the ancestors are read by the default hook when a touch begins.
 */
#include "engine/ui/Control.h"

#include <memory>
#include <new>

#include "engine/base/RefPtr.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/scene/Director.h"

namespace engine {

Control* Control::create() {
    return autoreleased(new (std::nothrow) Control(), &Control::init);
}

Control::~Control() = default;

void Control::addTargetWithActionForControlEvents(Ref* target, Handler handler, int events) {
    // An empty handler or an empty mask is dropped silently. Repeated registrations are not
    // merged: adding the same one twice calls it twice.
    if (handler && events != 0) {
        m_registrations.push_back(
            std::make_shared<Registration>(Registration{target, std::move(handler), events, false}));
    }
}

void Control::removeTargetWithActionForControlEvents(Ref* target, int events) {
    for (auto& registration : m_registrations) {
        if (!target || registration->target == target) {
            // Only the given bits go. A registration for TouchDown and TouchUpInside that loses
            // TouchDown stays in the list for TouchUpInside.
            registration->events &= ~events;
        }
    }
    std::erase_if(m_registrations, [](const std::shared_ptr<Registration>& registration) {
        if (registration->events == 0) {
            // A running dispatch may still hold this entry in its snapshot; the flag tells it to
            // skip the handler.
            registration->removed = true;
            return true;
        }
        return false;
    });
}

void Control::sendActionsForControlEvents(int events) {
    const RefPtr<Control> keepAlive(this);  // a handler may drop the last reference to this control
    for (int bit = 1; bit <= kAllControlEvents; bit <<= 1) {
        if (!(events & bit)) {
            continue;
        }
        // Handlers may change m_registrations, which would invalidate a loop over it. The snapshot
        // is taken anew for each bit, so a handler added during one event is first considered for
        // the next bit.
        std::vector<std::shared_ptr<Registration>> snapshot = m_registrations;
        for (auto& registration : snapshot) {
            if (!registration->removed && (registration->events & bit)) {
                Handler handler = registration->handler;
                handler(this, bit);
            }
        }
    }
}

void Control::setEnabled(bool enabled) {
    m_enabled = enabled;
}

bool Control::isTouchInside(const Touch* touch) const {
    // In the control's own space its rectangle starts at (0, 0). Touches exactly on an edge count
    // as inside.
    Vec2 location = convertTouchToNodeSpace(touch);
    const Size& size = getContentSize();
    return location.x >= 0 && location.y >= 0 && location.x <= size.width && location.y <= size.height;
}

bool Control::hasVisibleParents() const {
    for (const Node* node = this; node; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    return true;
}

void Control::onEnter() {
    Node::onEnter();
    // Guards against attaching a second listener, which would report each touch twice.
    if (!m_touchListener.isAttached()) {
        // The hooks are virtual, so these pointers to Control's members reach the overrides of
        // subclasses.
        EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create(
            this, &Control::onControlTouchBegan, &Control::onControlTouchMoved, &Control::onControlTouchEnded,
            &Control::onControlTouchCancelled);
        if (listener) {
            listener->setSwallowTouches(true);
        }
        m_touchListener.attach(this, listener);
    }
}

void Control::onExit() {
    // Undoes the attachment made in onEnter, so the next onEnter attaches a new listener.
    m_touchListener.detach();
    Node::onExit();
}

bool Control::onControlTouchBegan(Touch* touch, Event*) {
    return m_enabled && hasVisibleParents() && isTouchInside(touch);
}

void Control::onControlTouchMoved(Touch*, Event*) {}

void Control::onControlTouchEnded(Touch*, Event*) {}

void Control::onControlTouchCancelled(Touch*, Event*) {}

}  // namespace engine
