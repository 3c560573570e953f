/*
 * Turns raw touch and key input into events and delivers them to registered listeners in priority
 * order. The handle methods first bring m_activeTouches or m_keysDown up to date, then build an
 * event on the stack and pass it to dispatchTouchEvent() or dispatchKeyEvent(). Both walk a
 * snapshot from sortedListeners(), so callbacks may add or remove listeners meanwhile, and
 * isCallable() is asked again right before a listener's turn. One-by-one listeners keep the ids of
 * claimed touches between events: a began adds them, and an end, a cancel or a removal clears
 * them.
 */
#include "engine/input/EventDispatcher.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>
#include <utility>

#include "engine/input/EventListenerKeyboard.h"
#include "engine/input/EventListenerTouchAllAtOnce.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/input/EventTouch.h"
#include "engine/input/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {

// Numbers the nodes of a tree in drawing order (children with z < 0, the node, the others).
void numberInDrawingOrder(const Node* node, std::unordered_map<const Node*, int>& order) {
    // Relies on the children being sorted by z-order, since this loop stops at the first one that
    // is not negative. A node P with children A (z -1) and B (z 0) yields A = 0, P = 1, B = 2.
    const auto& children = node->getChildren();
    size_t index = 0;
    for (; index < children.size() && children[index]->getLocalZOrder() < 0; ++index) {
        numberInDrawingOrder(children[index], order);
    }
    // The size is read before order[node] inserts its entry, as an assignment evaluates its right
    // side first, so numbering starts at 0 and has no gaps.
    order[node] = static_cast<int>(order.size());
    for (; index < children.size(); ++index) {
        numberInDrawingOrder(children[index], order);
    }
}

// Registration has to be checked first: removal clears the node, so a removed scene-graph listener
// has priority 0 and a null node, which the last line would dereference.
bool isCallable(const EventListener* listener) {
    if (!listener->isRegistered() || !listener->isEnabled()) {
        return false;
    }
    // Scene-graph listeners only while their node is on stage (it may exit during a dispatch).
    return listener->getFixedPriority() != 0 || listener->getAssociatedNode()->isRunning();
}

}  // namespace

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher() {
    removeAllEventListeners();
}

void EventDispatcher::addListener(EventListener* listener) {
    assert(listener && "adding a null listener");
    assert(!listener->m_registered && "the listener is registered already");
    // This reference keeps the listener alive while its raw pointer sits in m_listeners;
    // removeEventListener() gives it back.
    listener->retain();
    listener->m_registered = true;
    listener->m_registrationOrder = m_nextRegistrationOrder++;
    m_listeners.push_back(listener);
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    assert(node && "a scene-graph listener needs a node");
    listener->m_node = node;
    // Zero is the mark by which isCallable() and sortedListeners() recognise a scene-graph
    // listener.
    listener->m_fixedPriority = 0;
    addListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    assert(fixedPriority != 0 && "fixed priority 0 is reserved for scene-graph listeners");
    listener->m_node = nullptr;
    listener->m_fixedPriority = fixedPriority;
    addListener(listener);
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (!listener || it == m_listeners.end()) {
        return;
    }
    m_listeners.erase(it);
    listener->m_registered = false;
    listener->m_node = nullptr;
    if (listener->getType() == EventListener::Type::TouchOneByOne) {
        // Claims left here would outlive the registration, and a listener added again could get
        // moves of a touch it had not claimed since.
        static_cast<EventListenerTouchOneByOne*>(listener)->m_claimedTouchIds.clear();
    }
    // Comes last because it may delete the listener. During a dispatch, the references in
    // keepAlive put that off until the dispatch returns.
    listener->release();
}

void EventDispatcher::removeEventListenersForTarget(const Node* node, bool recursive) {
    // Gathered first because removeEventListener() erases from m_listeners, which would invalidate
    // the iterators of a loop running over it.
    std::vector<EventListener*> matching;
    for (EventListener* listener : m_listeners) {
        if (listener->m_node == node) {
            matching.push_back(listener);
        }
    }
    for (EventListener* listener : matching) {
        removeEventListener(listener);
    }
    if (recursive) {
        for (const Node* child : node->getChildren()) {
            removeEventListenersForTarget(child, true);
        }
    }
}

void EventDispatcher::removeAllEventListeners() {
    while (!m_listeners.empty()) {
        // Taking the last one spares the vector from shifting the rest, and re-reading the list
        // each round copes with removals that change it further.
        removeEventListener(m_listeners.back());
    }
}

std::vector<EventListener*> EventDispatcher::sortedListeners() const {
    // Stays empty without a running scene, which leaves just the fixed-priority listeners in the
    // result.
    std::unordered_map<const Node*, int> order;
    Director* director = Director::getInstanceIfExists();
    if (director && director->getRunningScene()) {
        numberInDrawingOrder(director->getRunningScene(), order);
    }
    std::vector<EventListener*> negative, sceneGraph, positive;
    for (EventListener* listener : m_listeners) {
        if (listener->m_fixedPriority < 0) {
            negative.push_back(listener);
        } else if (listener->m_fixedPriority > 0) {
            positive.push_back(listener);
        } else if (order.count(listener->m_node) != 0) {
            // A listener whose node is outside the running scene falls through and is left out, so
            // order.at() in the sort below finds an entry for both nodes.
            sceneGraph.push_back(listener);
        }
    }
    auto byPriority = [](const EventListener* a, const EventListener* b) {
        return a->m_fixedPriority < b->m_fixedPriority;
    };
    // The groups were filled in registration order, and a stable sort keeps that order among equal
    // priorities; std::sort would not guarantee it.
    std::stable_sort(negative.begin(), negative.end(), byPriority);
    std::stable_sort(positive.begin(), positive.end(), byPriority);
    // A higher number means drawn later and so further in front, hence the descending order. With
    // A = 0, P = 1, B = 2 the listeners are asked as B, P, A.
    std::stable_sort(sceneGraph.begin(), sceneGraph.end(),
                     [&order](const EventListener* a, const EventListener* b) {
                         return order.at(a->m_node) > order.at(b->m_node);
                     });
    // Joined into one list: priorities -5 and -1, then the scene graph, then 2 and 7, for example.
    negative.insert(negative.end(), sceneGraph.begin(), sceneGraph.end());
    negative.insert(negative.end(), positive.begin(), positive.end());
    return negative;
}

void EventDispatcher::dispatchTouchEvent(EventTouch& event) {
    if (!m_enabled || event.getTouches().empty()) {
        return;
    }
    // Kept for the whole dispatch: callbacks may remove (and so release) any listener.
    const std::vector<EventListener*> listeners = sortedListeners();
    // The plain pointers in listeners stay valid through these references, even after a callback
    // has unregistered a listener.
    const std::vector<RefPtr<EventListener>> keepAlive(listeners.begin(), listeners.end());
    const EventTouch::EventCode code = event.getEventCode();
    // A copy to strike swallowed touches from; the event's own list stays whole, as the loop below
    // is iterating over it.
    std::vector<Touch*> unswallowed = event.getTouches();

    for (Touch* touch : event.getTouches()) {
        for (EventListener* base : listeners) {
            if (base->getType() != EventListener::Type::TouchOneByOne || !isCallable(base)) {
                continue;
            }
            auto* listener = static_cast<EventListenerTouchOneByOne*>(base);
            auto& claimed = listener->m_claimedTouchIds;
            event.setCurrentTarget(listener->m_node);
            bool isClaimed = false;
            if (code == EventTouch::EventCode::Began) {
                if (listener->onTouchBegan) {
                    isClaimed = listener->onTouchBegan(touch, &event);
                    // If the callback removed its own listener, the claims were cleared by that
                    // removal, and adding one now would leave a stale id behind.
                    if (isClaimed && listener->isRegistered()) {
                        claimed.push_back(touch->getId());
                    }
                }
            } else if (std::find(claimed.begin(), claimed.end(), touch->getId()) != claimed.end()) {
                // Being claimed counts in later phases too, so a swallowing listener also
                // withholds the moves and the end of its touch from those after it.
                isClaimed = true;
                if (code == EventTouch::EventCode::Moved) {
                    if (listener->onTouchMoved) {
                        listener->onTouchMoved(touch, &event);
                    }
                } else {
                    const auto& callback = code == EventTouch::EventCode::Ended ? listener->onTouchEnded
                                                                                : listener->onTouchCancelled;
                    if (callback) {
                        callback(touch, &event);
                    }
                    // Done after the callback, so getClaimedTouchIds() still lists the touch while
                    // the end is being handled. If the callback removed the listener, the list is
                    // already empty and nothing happens.
                    std::erase(claimed, touch->getId());
                }
            }
            // Checked before swallowing, because a stop ends the whole event: the outer loop
            // breaks as well and the all-at-once pass is skipped. A claim made in this call has
            // already been recorded.
            if (event.isStopped()) {
                break;
            }
            if (isClaimed && listener->isRegistered() && listener->isSwallowTouches()) {
                // With touches 1 and 2, claiming and swallowing 1 leaves {2} for the all-at-once
                // listeners, and the outer loop goes on with touch 2.
                std::erase(unswallowed, touch);
                break;
            }
        }
        if (event.isStopped()) {
            break;
        }
    }

    // When each touch was swallowed, all-at-once listeners are not called at all, rather than
    // being called with an empty list.
    if (!event.isStopped() && !unswallowed.empty()) {
        for (EventListener* base : listeners) {
            if (base->getType() != EventListener::Type::TouchAllAtOnce || !isCallable(base)) {
                continue;
            }
            auto* listener = static_cast<EventListenerTouchAllAtOnce*>(base);
            event.setCurrentTarget(listener->m_node);
            const auto& callback = code == EventTouch::EventCode::Began   ? listener->onTouchesBegan
                                   : code == EventTouch::EventCode::Moved ? listener->onTouchesMoved
                                   : code == EventTouch::EventCode::Ended ? listener->onTouchesEnded
                                                                          : listener->onTouchesCancelled;
            if (callback) {
                callback(unswallowed, &event);
            }
            if (event.isStopped()) {
                break;
            }
        }
    }
}

void EventDispatcher::forgetClaims(int touchId) {
    for (EventListener* listener : m_listeners) {
        if (listener->getType() == EventListener::Type::TouchOneByOne) {
            std::erase(static_cast<EventListenerTouchOneByOne*>(listener)->m_claimedTouchIds, touchId);
        }
    }
}

void EventDispatcher::handleTouchesBegan(const std::vector<int>& ids, const std::vector<Vec2>& points) {
    std::vector<Touch*> touches;
    // Stops at the shorter of the two lists, so an id without a point is ignored.
    for (size_t i = 0; i < ids.size() && i < points.size(); ++i) {
        auto active = m_activeTouches.find(ids[i]);
        if (active != m_activeTouches.end()) {
            // The shell lost the end of this touch: whatever claimed it lets it go.
            forgetClaims(ids[i]);
            m_activeTouches.erase(active);
        }
        Touch* touch = Touch::create(ids[i], points[i]);
        if (!touch) {
            continue;
        }
        // The map's reference keeps the same Touch object across events, so later moves and the
        // end reach listeners with the pointer they saw at the began.
        m_activeTouches[ids[i]] = RefPtr<Touch>(touch);
        touches.push_back(touch);
    }
    EventTouch event(EventTouch::EventCode::Began, touches);
    dispatchTouchEvent(event);
}

void EventDispatcher::handleTouchesMoved(const std::vector<int>& ids, const std::vector<Vec2>& points) {
    std::vector<Touch*> touches;
    for (size_t i = 0; i < ids.size() && i < points.size(); ++i) {
        auto active = m_activeTouches.find(ids[i]);
        if (active != m_activeTouches.end()) {
            // The position is updated before dispatch and also while the dispatcher is disabled,
            // so a touch is current once events flow again.
            active->second->moveTo(points[i]);
            touches.push_back(active->second.get());
        }
    }
    EventTouch event(EventTouch::EventCode::Moved, touches);
    dispatchTouchEvent(event);
}

void EventDispatcher::handleTouchesEnded(const std::vector<int>& ids, const std::vector<Vec2>& points) {
    handleTouchesEnding(false, ids, points);
}

void EventDispatcher::handleTouchesCancelled(const std::vector<int>& ids, const std::vector<Vec2>& points) {
    handleTouchesEnding(true, ids, points);
}

void EventDispatcher::handleTouchesEnding(bool cancelled, const std::vector<int>& ids,
                                          const std::vector<Vec2>& points) {
    std::vector<Touch*> touches;
    std::vector<RefPtr<Touch>> ending;  // out of the active ones, alive until the end is dispatched
    for (size_t i = 0; i < ids.size() && i < points.size(); ++i) {
        auto active = m_activeTouches.find(ids[i]);
        if (active != m_activeTouches.end()) {
            active->second->moveTo(points[i]);
            touches.push_back(active->second.get());
            // Touches leave the map before callbacks run, so getActiveTouchCount() no longer
            // counts them there. An id listed twice ends once, as the second lookup finds nothing.
            ending.push_back(std::move(active->second));
            m_activeTouches.erase(active);
        }
    }
    EventTouch event(cancelled ? EventTouch::EventCode::Cancelled : EventTouch::EventCode::Ended, touches);
    dispatchTouchEvent(event);
    // A finished touch is claimed by no one, also where a stopped propagation kept the listener
    // from hearing about the end.
    for (Touch* touch : touches) {
        // Has to follow the dispatch, which finds its receivers through these claims. It also
        // covers a disabled dispatcher, where the dispatch returned without clearing anything.
        forgetClaims(touch->getId());
    }
}

void EventDispatcher::handleKeyPressed(EventKeyboard::KeyCode code) {
    // Wheel notches have no release, so they stay out of m_keysDown; otherwise the second notch in
    // a direction would be dropped as a repeat.
    const bool notch = code == EventKeyboard::KeyCode::WheelUp || code == EventKeyboard::KeyCode::WheelDown;
    if (!notch) {
        if (isKeyDown(code)) {
            return;
        }
        // Recorded before the dispatch, so isKeyDown() is already true inside the callbacks, and
        // recorded even when the dispatcher is disabled.
        m_keysDown.push_back(code);
    }
    EventKeyboard event(code, true);
    dispatchKeyEvent(event);
}

void EventDispatcher::handleKeyReleased(EventKeyboard::KeyCode code) {
    auto down = std::find(m_keysDown.begin(), m_keysDown.end(), code);
    if (down == m_keysDown.end()) {
        return;
    }
    // Likewise taken out first: callbacks for the release see the key as up.
    m_keysDown.erase(down);
    EventKeyboard event(code, false);
    dispatchKeyEvent(event);
}

bool EventDispatcher::isKeyDown(EventKeyboard::KeyCode code) const {
    return std::find(m_keysDown.begin(), m_keysDown.end(), code) != m_keysDown.end();
}

void EventDispatcher::dispatchKeyEvent(EventKeyboard& event) {
    if (!m_enabled) {
        return;
    }
    // Kept for the whole dispatch: callbacks may remove (and so release) any listener.
    const std::vector<EventListener*> listeners = sortedListeners();
    const std::vector<RefPtr<EventListener>> keepAlive(listeners.begin(), listeners.end());
    for (EventListener* base : listeners) {
        if (base->getType() != EventListener::Type::Keyboard || !isCallable(base)) {
            continue;
        }
        auto* listener = static_cast<EventListenerKeyboard*>(base);
        const auto& callback = event.isPressed() ? listener->onKeyPressed : listener->onKeyReleased;
        if (callback) {
            event.setCurrentTarget(listener->getAssociatedNode());
            callback(event.getKeyCode(), &event);
        }
        // Keys know no claiming or swallowing, so stopping the event is the one way a callback
        // keeps a key from later listeners.
        if (event.isStopped()) {
            break;
        }
    }
}

}  // namespace engine
