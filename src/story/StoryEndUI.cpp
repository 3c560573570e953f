#include "story/StoryEndUI.h"

#include <cstring>

#include "data/MasterDataManager.h"
#include "data/UserDataManager.h"
#include "data/UserStatusData.h"
#include "engine/base/Log.h"
#include "engine/render/TextureCache.h"
#include "engine/text/Label.h"
#include "framework/KRUIManager.h"
#include "framework/SceneManager.h"
#include "net/ApiManager.h"
#include "story/GameManager.h"
#include "story/LayoutMembers_internal.h"

namespace {

const char* const kLogArea = "story-end";

}  // namespace

StoryEndUI* StoryEndUI::create() {
    return kestro::createLayoutNode<StoryEndUI>();
}

StoryEndUI::StoryEndUI() {
    _clear();
}

StoryEndUI::~StoryEndUI() {
    m_title = nullptr;
}

void StoryEndUI::_clear() {
    m_isOutSideTouchClose = false;
    m_backgroundType = 1;
    m_openAnimationType = 1;
    m_closeAnimationType = 1;
}

bool StoryEndUI::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    _setButtonListener(name, node);
    if (target != this || name == nullptr) {
        return false;
    }
    // Every "title..." label holds a message key in the layout: shown in the game's font.
    if (std::strncmp(name, "title", 5) == 0) {
        story_layout::prepareMessageLabel(node, kFontFile);
    }
    if (std::strcmp(name, "title") == 0) {
        return story_layout::bindMember(m_title, node);
    }
    return std::strncmp(name, "title", 5) == 0;
}

bool StoryEndUI::onTap(kestro::KRButton* button, engine::Touch*) {
    if (isLocked()) {
        return true;
    }
    switch (button->getButtonId()) {
        case kNextChapter:
            _read(true);
            break;
        case kReadAgain:
            _read(false);
            break;
        case kStop:
            GameManager::playConfirmSE();
            _confirmStop();
            break;
        default:
            break;
    }
    return true;
}

void StoryEndUI::_read(bool nextChapter) {
    setLocked(true);
    GameManager::playConfirmSE();
    const UserDataManager* users = UserDataManager::getInstance();
    const UserStatusData* status = users ? users->getUserStatusData() : nullptr;
    if (status == nullptr || status->getTicketNum() < 1) {
        _openNotEnoughTicket();
        return;
    }
    GameManager* game = GameManager::getInstance();
    const int episodeId = game->getEpisodeId();
    const int chapterId = nextChapter ? game->getChapterId() + 1 : game->getChapterId();
    const int point = nextChapter ? users->getEpisodePoint(episodeId) : 0;
    ApiManager* api = ApiManager::getInstance();
    if (api == nullptr) {
        engine::logError(kLogArea, "no server client: chapter %d of episode %d not requested", chapterId,
                         episodeId);
        setLocked(false);
        return;
    }
    // The server spends the ticket and its answer writes the chapter into the episode's save
    // record; the dialog stays locked until then, so a second tap cannot spend another.
    engine::RefPtr<StoryEndUI> self(this);
    auto succeeded = [self](Json*) { self->_onReadSucceeded(); };
    auto failed = [self](Json*) { self->setLocked(false); };
    if (nextChapter) {
        api->requestChapterOpen(episodeId, chapterId, point, succeeded, failed);
    } else {
        api->requestChapterRestart(episodeId, chapterId, succeeded, failed);
    }
}

void StoryEndUI::_onReadSucceeded() {
    setLocked(false);
    GameManager* game = GameManager::getInstance();
    if (!game->loadSaveData(game->getEpisodeId())) {
        // The server has the chapter; this device's stories do not. The save record stays as
        // the server wrote it, and the player shows what it has.
        engine::logError(kLogArea, "the save of episode %d names no story on this device",
                         game->getEpisodeId());
    }
    runEndFunc();
    if (kestro::KRUIManager::s_pInstance) {
        kestro::KRUIManager::s_pInstance->endDialog(this, nullptr);
    }
}

void StoryEndUI::_openNotEnoughTicket() {
    kestro::KRUIManager* ui = kestro::KRUIManager::s_pInstance;
    engine::RefPtr<StoryEndUI> self(this);
    if (ui == nullptr ||
        ui->beginDialog(kNotEnoughTicketLayout, [self] { self->setLocked(false); }) == nullptr) {
        // Nothing opened, so nothing will close: usable again at once.
        setLocked(false);
    }
}

void StoryEndUI::_confirmStop() {
    story_layout::confirmLeavingStory(this);
}

void StoryEndUI::onEnd() {
    engine::TextureCache::getInstance()->removeUnusedTextures();
}
