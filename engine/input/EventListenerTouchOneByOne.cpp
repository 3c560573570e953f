/*
 * Creates one-by-one touch listeners and ties one to a node: attach() registers it with the
 * director's dispatcher, detach() undoes that, and m_listener records which one is attached.
 */
#include "engine/input/EventListenerTouchOneByOne.h"

#include <new>

#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"

namespace engine {

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    return autoreleased(new (std::nothrow) EventListenerTouchOneByOne());
}

void NodeTouchListener::attach(Node* node, EventListenerTouchOneByOne* listener) {
    detach();
    if (listener) {
        m_listener.reset(listener);
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
    }
}

void NodeTouchListener::detach() {
    if (!m_listener) {
        return;
    }
    // A node deleted at shutdown may outlive the director and its dispatcher.
    if (Director* director = Director::getInstanceIfExists()) {
        // The dispatcher drops its own reference here; m_listener still holds the object until the
        // reset below.
        director->getEventDispatcher()->removeEventListener(m_listener.get());
    }
    m_listener = nullptr;
}

}  // namespace engine
