#pragma once

#include <functional>
#include <type_traits>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/input/Event.h"
#include "engine/input/EventListener.h"
#include "engine/input/Touch.h"

namespace engine {

// Receives touches one at a time. A touch reaches onTouchMoved/Ended/Cancelled only when
// onTouchBegan returned true for it (the listener "claimed" it). When the listener swallows
// touches, a touch it claimed goes to no listener after it, in any phase.
class EventListenerTouchOneByOne : public EventListener {
public:
    // A new autoreleased listener without callbacks, not swallowing; nullptr when memory is short.
    static EventListenerTouchOneByOne* create();
    // The same with the four callbacks calling `target`'s handlers (virtual ones dispatch as
    // usual): how a node takes its own touches. `target` must outlive the listener's
    // registration.
    template <typename Target>
    static EventListenerTouchOneByOne* create(Target* target,
                                              bool (std::type_identity_t<Target>::*began)(Touch*, Event*),
                                              void (std::type_identity_t<Target>::*moved)(Touch*, Event*),
                                              void (std::type_identity_t<Target>::*ended)(Touch*, Event*),
                                              void (std::type_identity_t<Target>::*cancelled)(Touch*,
                                                                                              Event*)) {
        EventListenerTouchOneByOne* listener = create();
        if (listener) {
            listener->onTouchBegan = [target, began](Touch* touch, Event* event) {
                return (target->*began)(touch, event);
            };
            listener->onTouchMoved = [target, moved](Touch* touch, Event* event) {
                (target->*moved)(touch, event);
            };
            listener->onTouchEnded = [target, ended](Touch* touch, Event* event) {
                (target->*ended)(touch, event);
            };
            listener->onTouchCancelled = [target, cancelled](Touch* touch, Event* event) {
                (target->*cancelled)(touch, event);
            };
        }
        return listener;
    }

    // Unset callbacks are skipped; an unset onTouchBegan claims nothing.
    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    void setSwallowTouches(bool swallow) { m_swallowTouches = swallow; }
    bool isSwallowTouches() const { return m_swallowTouches; }
    // Ids of the touches this listener claimed and that have not ended.
    const std::vector<int>& getClaimedTouchIds() const { return m_claimedTouchIds; }

private:
    friend class EventDispatcher;

    EventListenerTouchOneByOne() : EventListener(Type::TouchOneByOne) {}

    bool m_swallowTouches = false;
    std::vector<int> m_claimedTouchIds;
};

// The one-by-one listener a node takes its own touches with while it is on the stage: attach()
// registers it with the node's scene-graph priority and holds a reference to it; detach() (also
// on destruction) removes it from the running director's dispatcher and drops the reference.
// Main thread only.
class NodeTouchListener {
public:
    NodeTouchListener() = default;
    ~NodeTouchListener() { detach(); }
    NodeTouchListener(const NodeTouchListener&) = delete;
    NodeTouchListener& operator=(const NodeTouchListener&) = delete;

    // Detaches any listener first; a null `listener` (memory short) leaves nothing attached.
    void attach(Node* node, EventListenerTouchOneByOne* listener);
    void detach();
    bool isAttached() const { return static_cast<bool>(m_listener); }
    EventListenerTouchOneByOne* get() const { return m_listener.get(); }

private:
    RefPtr<EventListenerTouchOneByOne> m_listener;
};

}  // namespace engine
