#pragma once

#include "data/SingletonLifecycle.h"
#include "engine/math/Size.h"

namespace engine {
class Node;
}

namespace kestro {

// Stateless helpers for fitting and centring nodes on the window. Main thread only.
class KRCameraManager {
public:
    static KRCameraManager* s_pInstance;

    // Does nothing when the instance exists; returns whether one exists afterwards.
    static bool create();
    static void destroy();

    // The engine's window size (the design size, 640 x 1136).
    engine::Size getWinSize() const;
    // Scales `node` on both axes by window width / node content width (no-op for a node
    // without width).
    void FitToScreen(engine::Node* node) const;
    // Positions `node` at the centre of the window.
    void centerAlignment(engine::Node* node) const;

private:
    friend class SingletonLifecycle<KRCameraManager>;
    KRCameraManager() = default;
    ~KRCameraManager() = default;
    bool _init() { return true; }
    void _finalize() {}
};

}  // namespace kestro
