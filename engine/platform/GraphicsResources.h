#pragma once

namespace engine {

// Releases every GL object the engine's caches hold (programs, textures, glyph atlases) while
// the shell's context is still current; the shells call it before they destroy the context.
// Nodes that still hold textures keep them alive, so a shell is torn down after its scene.
void releaseGraphicsResources();

}  // namespace engine
