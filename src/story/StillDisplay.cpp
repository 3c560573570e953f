/*
 * Steps through the stills of the current episode with one index. onStart() shows the still at
 * that index, 0 on a new screen, and each accepted tap raises it and asks _setStillTexture() for
 * the next. A false answer from there is the end signal, on which onTap() locks the screen and
 * asks for the next one.
 */
#include "story/StillDisplay.h"

#include <cstring>

#include "data/MasterDataManager.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "framework/SceneManager.h"
#include "story/EpisodeMasterData.h"
#include "story/GameManager.h"
#include "story/LayoutMembers_internal.h"

StillDisplay* StillDisplay::create() {
    return kestro::createLayoutNode<StillDisplay>();
}

StillDisplay::StillDisplay() {
    _clear();
}

StillDisplay::~StillDisplay() {
    m_still = nullptr;
}

void StillDisplay::_clear() {
    m_isOutSideTouchClose = false;
    m_backgroundType = 0;
    m_openAnimationType = 0;
    m_closeAnimationType = 0;
    m_stillIndex = 0;
}

bool StillDisplay::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    // Runs ahead of the target check, so it sees every name the layout reports, not just this
    // screen's own members.
    _setButtonListener(name, node);
    if (target != this || name == nullptr) {
        return false;
    }
    if (std::strcmp(name, "still") == 0) {
        return story_layout::bindMember(m_still, node);
    }
    return false;
}

void StillDisplay::onStart() {
    _setStillTexture(m_stillIndex);
}

bool StillDisplay::_setStillTexture(int index) {
    const MasterDataManager* master = MasterDataManager::getInstance();
    const GameManager* game = GameManager::getInstance();
    const EpisodeMasterData* episode =
        master && game ? master->getEpisodeData(game->getEpisodeId()) : nullptr;
    // Checked on each call, so the last still needs no separate test: with 3 stills, index 2
    // passes and index 3 returns false.
    if (episode == nullptr || index < 0 || static_cast<size_t>(index) >= episode->getStillList().size()) {
        return false;
    }
    if (m_still) {
        const std::string path = master->getImagePath(episode->getStillList()[static_cast<size_t>(index)]);
        if (engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage(path)) {
            m_still->setTexture(texture, true);
        }
    }
    // True means the still exists in the episode, even if no sprite is bound or its image did not
    // load; a tap then still advances instead of ending the viewer.
    return true;
}

bool StillDisplay::onTap(kestro::KRButton* button, engine::Touch*) {
    if (isLocked() || button->getButtonId() != kNextButton) {
        return true;
    }
    ++m_stillIndex;
    if (!_setStillTexture(m_stillIndex)) {
        // Locked for good: the screen is replaced two frames later.
        setLocked(true);
        if (SceneManager::s_pInstance) {
            SceneManager::s_pInstance->replaceGameNode(kNextLayout);
        }
    }
    return true;
}
