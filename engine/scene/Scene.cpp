#include "engine/scene/Scene.h"

#include <new>

#include "engine/scene/Camera.h"
#include "engine/scene/Director.h"

namespace engine {

Scene* Scene::create() {
    Scene* scene = new (std::nothrow) Scene();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

bool Scene::init() {
    if (!Node::init()) {
        return false;
    }
    Size size = Director::getInstance()->getWinSize();
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setContentSize(size);
    m_defaultCamera = Camera::create(size);
    if (!m_defaultCamera) {
        return false;
    }
    m_defaultCamera->retain();
    addChild(m_defaultCamera);
    return true;
}

Scene::~Scene() {
    if (m_defaultCamera) {
        m_defaultCamera->release();
    }
}

Camera* Scene::getDefaultCamera() const {
    return m_defaultCamera && m_defaultCamera->getParent() == this ? m_defaultCamera : nullptr;
}

}  // namespace engine
