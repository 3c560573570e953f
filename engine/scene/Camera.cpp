#include "engine/scene/Camera.h"

#include <new>

namespace engine {

Camera* Camera::create(const Size& size) {
    Camera* camera = new (std::nothrow) Camera();
    if (camera && camera->init()) {
        camera->setDesignSize(size);
        camera->autorelease();
        return camera;
    }
    delete camera;
    return nullptr;
}

void Camera::setDesignSize(const Size& size) {
    setContentSize(size);
    m_projection = Mat4::createOrthographic(0.0f, size.width, 0.0f, size.height, -1024.0f, 1024.0f);
}

}  // namespace engine
