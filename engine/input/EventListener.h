#pragma once

#include "engine/base/Ref.h"

namespace engine {

class Node;

// Base of the listeners that the event dispatcher calls. A listener is registered once, either
// with a node (scene-graph priority: called while the node is on stage, front-most node first)
// or with a fixed priority. A disabled listener stays registered but is not called.
class EventListener : public Ref {
public:
    enum class Type { TouchOneByOne, TouchAllAtOnce, Keyboard };

    Type getType() const { return m_type; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    bool isRegistered() const { return m_registered; }
    // The node of a scene-graph-priority listener; nullptr for fixed priority or unregistered.
    Node* getAssociatedNode() const { return m_node; }
    // The fixed priority, 0 for scene-graph priority.
    int getFixedPriority() const { return m_fixedPriority; }

protected:
    explicit EventListener(Type type) : m_type(type) {}

private:
    friend class EventDispatcher;

    Type m_type;
    bool m_enabled = true;
    bool m_registered = false;
    Node* m_node = nullptr;
    int m_fixedPriority = 0;
    unsigned long m_registrationOrder = 0;
};

}  // namespace engine
