#pragma once

#include <string>
#include <unordered_map>

#include "engine/base/RefPtr.h"

namespace engine {

class SpriteFrame;

// Sprite frames by name, so that layouts and code can name a frame instead of a file and a
// rectangle. Holds one reference to each frame. Main thread only.
class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    // Stores `frame` under `name` (replacing an earlier one); null is ignored.
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    // The frame stored under `name`, or null. Not retained for the caller.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFrames();

    SpriteFrameCache(const SpriteFrameCache&) = delete;
    SpriteFrameCache& operator=(const SpriteFrameCache&) = delete;

private:
    SpriteFrameCache() = default;
    ~SpriteFrameCache();

    std::unordered_map<std::string, RefPtr<SpriteFrame>> m_frames;
};

}  // namespace engine
