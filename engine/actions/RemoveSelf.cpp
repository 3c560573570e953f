/*
 * Detaches the target when the action updates, and does nothing if there is no target by then.
 */
#include "engine/actions/RemoveSelf.h"

#include <new>

#include "engine/scene/Node.h"

namespace engine {

RemoveSelf* RemoveSelf::create() {
    return autoreleased(new (std::nothrow) RemoveSelf());
}

void RemoveSelf::update(float) {
    if (Node* target = getTarget()) {
        target->removeFromParentAndCleanup(true);
    }
}

}  // namespace engine
