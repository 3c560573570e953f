/*
 * Keeps named frames in a map owned by a lazily made singleton. Removing or replacing a name drops
 * only the cache's reference, so sprites showing that frame keep it.
 */
#include "engine/render/SpriteFrameCache.h"

#include "engine/render/SpriteFrame.h"

namespace engine {

namespace {

SpriteFrameCache* s_instance = nullptr;

}  // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (s_instance == nullptr) {
        s_instance = new SpriteFrameCache();
    }
    return s_instance;
}

void SpriteFrameCache::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

SpriteFrameCache::~SpriteFrameCache() {
    removeSpriteFrames();
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    // Checked before the map is touched, since operator[] below would otherwise leave an empty
    // entry under the name.
    if (frame == nullptr) {
        return;
    }
    m_frames[name].reset(frame);
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto found = m_frames.find(name);
    // Unless the caller retains it, the pointer may dangle once the name is removed or replaced.
    return found == m_frames.end() ? nullptr : found->second.get();
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    auto found = m_frames.find(name);
    if (found != m_frames.end()) {
        m_frames.erase(found);
    }
}

void SpriteFrameCache::removeSpriteFrames() {
    m_frames.clear();
}

}  // namespace engine
