#include "engine/layout/LayoutFileNode_internal.h"

#include <new>

namespace engine {

LayoutFileNode* LayoutFileNode::create() {
    LayoutFileNode* node = new (std::nothrow) LayoutFileNode();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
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
