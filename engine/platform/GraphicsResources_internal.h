#pragma once

#include <memory>

namespace engine {

class Renderer;

// Tears down a shell's drawing while its GL context is still current: drains the autorelease
// pool, takes the renderer off the director, destroys it and releases every GL object the
// engine's caches hold (programs, textures, sprite frames, glyph atlases). Nodes that still hold
// textures keep them alive, so a shell is torn down after its scene. Does nothing for a null
// renderer.
void releaseGraphicsResources(std::unique_ptr<Renderer>& renderer);

// Under the address sanitizer: keeps the GL driver modules loaded now (Mesa's "*_dri.so") mapped
// until the process exits. The driver holds process-wide state that it reaches from its own
// globals; once the last display goes and the driver is unloaded, the leak checker at exit sees
// that state unreachable and reports it from an unknown module. Called by the shells once their
// context is current; does nothing in other builds. Main thread only.
void keepGraphicsDriverLoaded();

}  // namespace engine
