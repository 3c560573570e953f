#pragma once

#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"

namespace engine {

class Camera;

// The root of a node tree that the director runs. It covers the design area like a layer and
// holds its default camera as a child (z-order 0, the first child added), which callers may tag
// but should not remove.
class Scene : public Node {
public:
    static Scene* create();
    bool init() override;

    // The camera added by init(); nullptr before init() or after someone removed it.
    Camera* getDefaultCamera() const;

protected:
    Scene() = default;
    ~Scene() override;

private:
    RefPtr<Camera> m_defaultCamera;  // our own reference, so that removal cannot dangle
};

}  // namespace engine
