#include "engine/platform/GraphicsResources.h"

#include "engine/render/GLProgramCache.h"
#include "engine/render/TextureCache.h"

namespace engine {

void releaseGraphicsResources() {
    TextureCache::destroyInstance();
    GLProgramCache::destroyInstance();
}

}  // namespace engine
