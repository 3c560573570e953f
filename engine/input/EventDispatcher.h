// engine/input: touches and their dispatch to listeners (one-by-one and all-at-once), with
// scene-graph and fixed priorities, swallowing and stop-propagation; desktop keys to keyboard
// listeners in the same order. Depends on engine/base,
// engine/math and engine/scene (listeners attached to nodes, the running scene for the order).
// The shells (engine/platform) turn window or script input into the design-coordinate touches
// handed to the dispatcher here.
#pragma once

#include <map>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/input/EventKeyboard.h"
#include "engine/math/Vec2.h"

namespace engine {

class EventListener;
class EventTouch;
class Node;
class Touch;

// Calls touch listeners in priority order:
//   1. fixed-priority listeners with a negative priority, lowest first;
//   2. scene-graph-priority listeners, front-most node first: the reverse of the drawing order of
//      the running scene (a node above its parent and its earlier siblings is asked first);
//      listeners of the same node in the order they were added;
//   3. fixed-priority listeners with a positive priority, lowest first.
// Listeners of equal fixed priority are called in the order they were added. A scene-graph
// listener is only called while its node is on stage (running) and part of the running scene.
//
// For each touch of an event, in order, the one-by-one listeners are called; a claimed touch that
// the claiming listener swallows goes to no later one-by-one listener and is left out of what the
// all-at-once listeners get. Then the all-at-once listeners get the touches that are left.
// A listener that stops the event's propagation ends the dispatch of the whole event there.
//
// Listeners added during a dispatch are first called for the next event; listeners removed
// during a dispatch are not called again, not even later in it. The dispatcher holds one
// reference to each registered listener. Main thread only.
class EventDispatcher {
public:
    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Registering a listener twice, or with priority 0 (reserved for scene-graph listeners), is a
    // programmer mistake.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // Unregisters and releases `listener`; unknown listeners are ignored.
    void removeEventListener(EventListener* listener);
    // Removes the scene-graph listeners of `node` (and of its descendants when `recursive`).
    void removeEventListenersForTarget(const Node* node, bool recursive = false);
    void removeAllEventListeners();
    // A disabled dispatcher drops every event (touches still keep their state).
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }

    // Input from the shells, one phase of the touches `ids` at `points` (design coordinates,
    // matching by index). A began for an id that is already down starts that touch anew; moves,
    // ends and cancels of ids that are not down are ignored. Dispatches at once.
    void handleTouchesBegan(const std::vector<int>& ids, const std::vector<Vec2>& points);
    void handleTouchesMoved(const std::vector<int>& ids, const std::vector<Vec2>& points);
    void handleTouchesEnded(const std::vector<int>& ids, const std::vector<Vec2>& points);
    void handleTouchesCancelled(const std::vector<int>& ids, const std::vector<Vec2>& points);
    // Touches that are down now.
    size_t getActiveTouchCount() const { return m_activeTouches.size(); }

    // Keys from the windowed shell (or a test standing in for it): the keyboard listeners hear
    // them in priority order, as touches go. A release of a key that is not down is ignored, a
    // press of a key that is down already (a repeat) too; the wheel's notches are presses only.
    void handleKeyPressed(EventKeyboard::KeyCode code);
    void handleKeyReleased(EventKeyboard::KeyCode code);
    bool isKeyDown(EventKeyboard::KeyCode code) const;

private:
    void addListener(EventListener* listener);
    void handleTouchesEnding(bool cancelled, const std::vector<int>& ids, const std::vector<Vec2>& points);
    void dispatchTouchEvent(EventTouch& event);
    void dispatchKeyEvent(EventKeyboard& event);
    // No listener claims touch `touchId` any more.
    void forgetClaims(int touchId);
    std::vector<EventListener*> sortedListeners() const;

    std::vector<EventListener*> m_listeners;  // in the order added; one reference each
    std::map<int, RefPtr<Touch>> m_activeTouches;
    std::vector<EventKeyboard::KeyCode> m_keysDown;
    unsigned long m_nextRegistrationOrder = 1;
    bool m_enabled = true;
};

}  // namespace engine
