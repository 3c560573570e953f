#include "engine/platform/GraphicsResources.h"

#include "engine/render/GLProgramCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/text/FontAtlas.h"

namespace engine {

void releaseGraphicsResources(std::unique_ptr<Renderer>& renderer) {
    if (!renderer) {
        return;
    }
    Director* director = Director::getInstanceIfExists();
    if (director != nullptr && director->getRenderer() == renderer.get()) {
        director->setRenderer(nullptr);
    }
    renderer.reset();
    FontAtlasCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
    TextureCache::destroyInstance();
    GLProgramCache::destroyInstance();
}

}  // namespace engine
