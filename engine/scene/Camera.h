#pragma once

#include "engine/scene/Node.h"

namespace engine {

// The view of a scene: an orthographic projection of the design area, with the origin at the
// bottom-left corner and y up. Every scene holds one as its default camera (a child that draws
// nothing); the renderer takes the projection from it.
class Camera : public Node {
public:
    // A camera for a design area of `size`; nullptr when memory is short.
    static Camera* create(const Size& size);

    // Maps design coordinates (z in [-1024, 1024]) to GL clip space.
    const Mat4& getProjection() const { return m_projection; }
    void setDesignSize(const Size& size);

protected:
    Camera() = default;

private:
    Mat4 m_projection;
};

}  // namespace engine
