#include "engine/platform/GraphicsResources.h"

#include "engine/render/GLProgramCache.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/text/FontAtlas.h"

namespace engine {

void releaseGraphicsResources() {
    FontAtlasCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
    TextureCache::destroyInstance();
    GLProgramCache::destroyInstance();
}

}  // namespace engine
