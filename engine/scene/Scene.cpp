/*
 * Sets up a scene as a root of the director's window size, placed by its bottom-left corner but
 * pivoting about its middle, with a camera of that size as its first child.
 */
#include "engine/scene/Scene.h"

#include <new>

#include "engine/scene/Camera.h"
#include "engine/scene/Director.h"

namespace engine {

Scene* Scene::create() {
    return autoreleased(new (std::nothrow) Scene(), &Scene::init);
}

bool Scene::init() {
    if (!Node::init()) {
        return false;
    }
    Size size = Director::getInstance()->getWinSize();
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setContentSize(size);
    m_defaultCamera.reset(Camera::create(size));
    if (!m_defaultCamera) {
        return false;
    }
    addChild(m_defaultCamera.get());
    return true;
}

Scene::~Scene() = default;

Camera* Scene::getDefaultCamera() const {
    // The scene's own reference survives a removal, so only the parent shows whether the camera is
    // still in place.
    return m_defaultCamera && m_defaultCamera->getParent() == this ? m_defaultCamera.get() : nullptr;
}

}  // namespace engine
