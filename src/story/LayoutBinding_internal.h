// The story screens' shared pieces of the layout binding: storing a member with one reference of
// its own, and leaving a layout's timeline manager once a timeline has ended.
#pragma once

#include "engine/base/RefPtr.h"
#include "engine/layout/AnimationManager.h"
#include "engine/layout/AnimationManagerDelegate.h"
#include "engine/scene/Node.h"

namespace story_layout {

// Stores `node` in `slot` (one reference) when it is a T. A node of another kind is refused and
// the slot keeps what it held: the layout then simply lacks that member.
template <class T>
bool bindMember(engine::RefPtr<T>& slot, engine::Node* node) {
    auto* typed = dynamic_cast<T*>(node);
    if (typed == nullptr) {
        return false;
    }
    slot.reset(typed);
    return true;
}

// The timeline manager of the layout whose root is `root`, or nullptr for a node that was not
// read from a layout.
inline engine::AnimationManager* timelinesOf(engine::Node* root) {
    return root != nullptr ? dynamic_cast<engine::AnimationManager*>(root->getUserObject()) : nullptr;
}

// `delegate` stops listening to the timelines of `root`'s layout (when it was listening).
inline void stopListening(engine::Node* root, engine::AnimationManagerDelegate* delegate) {
    engine::AnimationManager* timelines = timelinesOf(root);
    if (timelines != nullptr && timelines->getDelegate() == delegate) {
        timelines->setDelegate(nullptr);
    }
}

}  // namespace story_layout
