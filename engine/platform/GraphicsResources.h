#pragma once

#include <memory>

namespace engine {

class Renderer;

// Tears down a shell's drawing while its GL context is still current: takes the renderer off the
// director, destroys it and releases every GL object the engine's caches hold (programs,
// textures, sprite frames, glyph atlases). Nodes that still hold textures keep them alive, so a
// shell is torn down after its scene. Does nothing for a null renderer.
void releaseGraphicsResources(std::unique_ptr<Renderer>& renderer);

}  // namespace engine
