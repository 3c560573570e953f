#pragma once

#include <functional>
#include <vector>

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

    EventListenerTouchOneByOne() : EventListener(Type::TOUCH_ONE_BY_ONE) {}

    bool m_swallowTouches = false;
    std::vector<int> m_claimedTouchIds;
};

}  // namespace engine
