#pragma once

namespace engine {

class Node;

// Something delivered to listeners by the event dispatcher. A listener that has handled it may
// stop its propagation: no listener after it sees this event (for touch events: none of the
// event's touches, neither one-by-one nor all-at-once listeners). Lives for one dispatch only.
class Event {
public:
    enum class Type { Touch, Keyboard };

    explicit Event(Type type) : m_type(type) {}
    virtual ~Event() = default;

    Type getType() const { return m_type; }
    void stopPropagation() { m_stopped = true; }
    bool isStopped() const { return m_stopped; }
    // The node of the listener being called (nullptr for fixed-priority listeners).
    Node* getCurrentTarget() const { return m_currentTarget; }
    void setCurrentTarget(Node* target) { m_currentTarget = target; }

private:
    Type m_type;
    bool m_stopped = false;
    Node* m_currentTarget = nullptr;
};

}  // namespace engine
