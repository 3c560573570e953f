/*
 * Maps resolved paths to shared textures. A path is resolved, looked up, and on a miss read,
 * decoded and handed to the image overload, which uploads and stores the result. A failure at any
 * step stores nothing, so a later request tries again. Removal drops only the cache's own
 * reference.
 */
#include "engine/render/TextureCache.h"

#include <new>
#include <utility>

#include "engine/base/Log.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/storage/FileUtils.h"

namespace engine {

namespace {

TextureCache* s_instance = nullptr;

}  // namespace

TextureCache* TextureCache::getInstance() {
    if (s_instance == nullptr) {
        s_instance = new TextureCache();
    }
    return s_instance;
}

void TextureCache::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

TextureCache::~TextureCache() = default;

std::string TextureCache::keyFor(const std::string& path) {
    return FileUtils::getInstance()->fullPathForFilename(path);
}

Texture2D* TextureCache::addImage(const std::string& path) {
    if (path.empty()) {
        return nullptr;
    }
    std::string key = keyFor(path);
    auto found = m_textures.find(key);
    if (found != m_textures.end()) {
        return found->second.get();
    }
    std::string data = FileUtils::getInstance()->getDataFromFile(key);
    if (data.empty()) {
        logError("engine", "image %s is missing or empty", key.c_str());
        return nullptr;
    }
    Image image;
    if (!image.initWithPngData(reinterpret_cast<const unsigned char*>(data.data()), data.size(), key)) {
        return nullptr;
    }
    return addImage(image, key);
}

// The key is used as given, without keyFor(), so lookups by path find this texture only if the
// path resolves to exactly this string.
Texture2D* TextureCache::addImage(const Image& image, const std::string& key) {
    auto found = m_textures.find(key);
    if (found != m_textures.end()) {
        return found->second.get();
    }
    // adopt() takes over the reference that new created, leaving the cache's count at one, which
    // removeUnusedTextures() depends on.
    auto texture = RefPtr<Texture2D>::adopt(new (std::nothrow) Texture2D());
    if (!texture) {
        return nullptr;
    }
    if (!texture->initWithImage(image)) {
        logError("engine", "image %s cannot be uploaded as a texture", key.c_str());
        return nullptr;
    }
    return m_textures.emplace(key, std::move(texture)).first->second.get();
}

Texture2D* TextureCache::getTextureForKey(const std::string& path) const {
    auto found = m_textures.find(keyFor(path));
    return found == m_textures.end() ? nullptr : found->second.get();
}

void TextureCache::removeTexture(Texture2D* texture) {
    // The map is keyed by path, so finding a texture by pointer takes a scan. Nodes still holding
    // it keep it alive, and the next addImage() for that path uploads a second copy.
    for (auto it = m_textures.begin(); it != m_textures.end(); ++it) {
        if (it->second == texture) {
            m_textures.erase(it);
            return;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& path) {
    auto found = m_textures.find(keyFor(path));
    if (found != m_textures.end()) {
        m_textures.erase(found);
    }
}

void TextureCache::removeAllTextures() {
    m_textures.clear();
}

void TextureCache::removeUnusedTextures() {
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        // A count of 1 is the cache's own reference. Frames in SpriteFrameCache also hold their
        // textures, so remove those frames first if their sheets should go.
        if (it->second->getReferenceCount() == 1) {
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
