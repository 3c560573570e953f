#include "engine/layout/LayoutFileNode.h"

#include <new>

namespace engine {

LayoutFileNode* LayoutFileNode::create() {
    return autoreleased(new (std::nothrow) LayoutFileNode(), &LayoutFileNode::init);
}

LayoutFileNode::~LayoutFileNode() {
    if (m_loadedRoot) {
        m_loadedRoot->release();
    }
}

void LayoutFileNode::setLoadedRoot(Node* root) {
    if (root) {
        root->retain();
    }
    if (m_loadedRoot) {
        m_loadedRoot->release();
    }
    m_loadedRoot = root;
}

}  // namespace engine
