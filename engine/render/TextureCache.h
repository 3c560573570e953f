#pragma once

#include <string>
#include <unordered_map>

#include "engine/base/RefPtr.h"

namespace engine {

class Image;
class Texture2D;

// Textures by path: each picture file is read and uploaded once, then shared. Paths are package
// resources resolved by FileUtils (an absolute path, such as one in the writable directory, is
// taken as it is); the key is the resolved full path, so two spellings of one file share a
// texture. The cache holds one reference to each texture.
//
// destroyInstance() releases everything (the shells call it before their GL context goes).
// Needs the current GL context; main thread only.
class TextureCache {
public:
    static TextureCache* getInstance();
    static void destroyInstance();

    // The texture of a PNG file, loading it on first use. Null when the file is missing or is
    // not a readable PNG, after one line on standard error naming it. Not retained for the
    // caller: valid while the cache or a node holds it.
    Texture2D* addImage(const std::string& path);
    // Uploads `image` under `key` unless a texture is already stored there (which is returned).
    Texture2D* addImage(const Image& image, const std::string& key);

    // The texture stored for `path` (resolved like addImage), or null; never loads.
    Texture2D* getTextureForKey(const std::string& path) const;

    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& path);
    void removeAllTextures();
    // Releases every texture that nothing but the cache holds any more.
    void removeUnusedTextures();

    size_t getTextureCount() const { return m_textures.size(); }

    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

private:
    TextureCache() = default;
    ~TextureCache();
    static std::string keyFor(const std::string& path);

    std::unordered_map<std::string, RefPtr<Texture2D>> m_textures;
};

}  // namespace engine
