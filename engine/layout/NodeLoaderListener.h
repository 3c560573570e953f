#pragma once

namespace engine {

class Node;
class NodeLoader;

// Told when a node of a layout is complete (its properties applied, its bindings reported and its
// children added). The reader tells the node itself when it implements this interface, then the
// reader-wide listener. Main thread, during loading.
class NodeLoaderListener {
public:
    virtual void onNodeLoaded(Node* node, NodeLoader* loader) = 0;

protected:
    ~NodeLoaderListener() = default;
};

}  // namespace engine
