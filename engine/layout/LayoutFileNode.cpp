/*
 * Makes the placeholder and holds the sub-layout's root in a RefPtr, where a later root replaces
 * an earlier one.
 */
#include "engine/layout/LayoutFileNode_internal.h"

#include <new>

namespace engine {

LayoutFileNode* LayoutFileNode::create() {
    return autoreleased(new (std::nothrow) LayoutFileNode(), &LayoutFileNode::init);
}

LayoutFileNode::~LayoutFileNode() = default;

void LayoutFileNode::setLoadedRoot(Node* root) {
    m_loadedRoot.reset(root);
}

}  // namespace engine
