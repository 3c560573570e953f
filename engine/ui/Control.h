// engine/ui: the widgets that layouts build and screens drive: scroll view, controls (control
// button and slider, with event masks), edit box, menu and menu items, and the gradient layer.
// Depends on engine/math, scene, actions, input, render and text; knows nothing of layouts
// (their loaders live in engine/layout).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/scene/Node.h"

namespace engine {

class Event;
class EventListenerTouchOneByOne;
class Touch;

// Base of the controls (buttons, sliders, edit boxes): an enabled / selected / highlighted
// state, and handlers registered for control events. Events are bits of an int mask, so one
// registration can cover several (the values layout files use):
enum class ControlEvent : int {
    TouchDown = 1 << 0,
    TouchDragInside = 1 << 1,
    TouchDragOutside = 1 << 2,
    TouchDragEnter = 1 << 3,
    TouchDragExit = 1 << 4,
    TouchUpInside = 1 << 5,
    TouchUpOutside = 1 << 6,
    TouchCancel = 1 << 7,
    ValueChanged = 1 << 8,
};
// The mask of one event; masks combine with |.
constexpr int eventMask(ControlEvent event) {
    return static_cast<int>(event);
}
// The mask of every event.
constexpr int kAllControlEvents = (1 << 9) - 1;

// While on stage a control listens for single touches (front-most first) and claims those that
// begin inside it while it is enabled and visible with all its ancestors; it swallows them so
// that controls below do not also react. Subclasses give the touches their meaning in the
// onControlTouch... hooks. Main thread only.
class Control : public Node {
public:
    // `sender` is the control, `event` the one bit being reported.
    using Handler = std::function<void(Ref* sender, int event)>;

    static Control* create();

    // Calls `handler` for each event of `events` the control reports, after the handlers
    // registered before it for that event. `target` only identifies the registration for
    // removal (it is not retained).
    void addTargetWithActionForControlEvents(Ref* target, Handler handler, int events);
    // Removes the registrations of `target` for the events in `events` (every target when
    // `target` is nullptr).
    void removeTargetWithActionForControlEvents(Ref* target, int events);
    // Calls the handlers of every event in `events`, lowest bit first. A handler may remove
    // registrations, also its own, or drop the control.
    void sendActionsForControlEvents(int events);

    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    virtual void setSelected(bool selected) { m_selected = selected; }
    bool isSelected() const { return m_selected; }
    virtual void setHighlighted(bool highlighted) { m_highlighted = highlighted; }
    bool isHighlighted() const { return m_highlighted; }

    // Whether the touch's current location lies inside the control's content rectangle.
    bool isTouchInside(const Touch* touch) const;
    // This node and every ancestor visible.
    bool hasVisibleParents() const;

    void onEnter() override;
    void onExit() override;

protected:
    Control() = default;
    ~Control() override;

    // Touch hooks: began returns whether the control claims the touch. The defaults claim
    // touches inside an enabled control and do nothing else.
    virtual bool onControlTouchBegan(Touch* touch, Event* event);
    virtual void onControlTouchMoved(Touch* touch, Event* event);
    virtual void onControlTouchEnded(Touch* touch, Event* event);
    virtual void onControlTouchCancelled(Touch* touch, Event* event);

private:
    struct Registration {
        Ref* target;
        Handler handler;
        int events;
        bool removed;
    };

    std::vector<std::shared_ptr<Registration>> m_registrations;
    NodeTouchListener m_touchListener;  // while on stage
    bool m_enabled = true;
    bool m_selected = false;
    bool m_highlighted = false;
};

}  // namespace engine
