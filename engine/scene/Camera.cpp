/*
 * Keeps content size and projection in step through setDesignSize(); at 640 x 1136, the point
 * (320, 568) maps to the clip-space centre.
 */
#include "engine/scene/Camera.h"

#include <new>

namespace engine {

Camera* Camera::create(const Size& size) {
    Camera* camera = autoreleased(new (std::nothrow) Camera(), &Camera::init);
    if (camera) {
        camera->setDesignSize(size);
    }
    return camera;
}

void Camera::setDesignSize(const Size& size) {
    setContentSize(size);
    m_projection = Mat4::createOrthographic(0.0f, size.width, 0.0f, size.height, -1024.0f, 1024.0f);
}

}  // namespace engine
