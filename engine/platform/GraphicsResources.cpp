#include "engine/platform/GraphicsResources_internal.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/text/FontAtlas.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <string_view>
#endif

namespace engine {

void releaseGraphicsResources(std::unique_ptr<Renderer>& renderer) {
    if (!renderer) {
        return;
    }
    // References still waiting in the autorelease pool (objects made since the last frame, the
    // standard programs when no frame ran) go now, while their GL context is current: a later
    // drain would delete their GL names without it, and a pool never drained again leaks them.
    AutoreleasePool::getInstance()->drain();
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

#if defined(__SANITIZE_ADDRESS__)
void keepGraphicsDriverLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const std::string_view name = info->dlpi_name;
            if (name.ends_with("_dri.so") || name.find("libgallium") != std::string_view::npos) {
                // Loaded already, so this only takes one more reference and marks it never to be
                // unloaded; that reference is never given back on purpose.
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
}
#else
void keepGraphicsDriverLoaded() {}
#endif

}  // namespace engine
