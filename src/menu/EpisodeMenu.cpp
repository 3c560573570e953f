/*
 * Lets the player choose a chapter, the shop or the way back for the episode that GameManager
 * currently holds. The layout's named nodes arrive through onRegisterVariable, and onStart then
 * uses them to show the tickets, the hero and which chapters are open. Taps share one lock: it is
 * taken before a story, another screen or a dialog is opened, and a path that stays on this screen
 * has to release it, or later taps are ignored.
 */
#include "menu/EpisodeMenu.h"

#include <cstring>

#include "data/MasterDataManager.h"
#include "data/UserDataManager.h"
#include "engine/base/Log.h"
#include "engine/text/Label.h"
#include "framework/KRUIManager.h"
#include "menu/MenuSupport_internal.h"
#include "shop/ConsumeTicket.h"
#include "story/GameManager.h"
#include "story/StoryMasterData.h"

namespace {

const char* const kLogArea = "episode-menu";
// The position in this table is the slot in m_heroNodes, which showHeroNode receives together with
// the episode id, so the order of the names matters.
const char* const kHeroMembers[4] = {"sulko_node", "tavin_node", "vardo_node", "pemra_node"};

int currentEpisode() {
    const GameManager* game = GameManager::getInstance();
    return game ? game->getEpisodeId() : 0;
}

int episodePoint(int episodeId) {
    const UserDataManager* users = UserDataManager::getInstance();
    return users ? users->getEpisodePoint(episodeId) : 0;
}

}  // namespace

EpisodeMenu* EpisodeMenu::create() {
    return kestro::createLayoutNode<EpisodeMenu>();
}

EpisodeMenu::EpisodeMenu() {
    _clear();
}

EpisodeMenu::~EpisodeMenu() {
    for (auto& node : m_heroNodes) {
        node = nullptr;
    }
    m_ticketLabel = nullptr;
}

void EpisodeMenu::_clear() {
    m_isOutSideTouchClose = false;
    m_backgroundType = 0;
    m_openAnimationType = 0;
    m_closeAnimationType = 0;
}

bool EpisodeMenu::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    _setButtonListener(name, node);
    // Buttons are handed over before the target check, since _updateChapterButtons finds them
    // through m_buttons and not through members of their own.
    menu_support::addButton(m_buttons, name, node);
    if (target != this || name == nullptr) {
        return false;
    }
    for (int index = 0; index < 4; ++index) {
        if (std::strcmp(name, kHeroMembers[index]) == 0) {
            return menu_support::keepMember(m_heroNodes[index], node);
        }
    }
    if (std::strcmp(name, "story_ticket_label") == 0) {
        return menu_support::keepMember(m_ticketLabel, node);
    }
    return menu_support::isButtonName(name);
}

void EpisodeMenu::onStart() {
    kestro::KRNode::onStart();
    const int episodeId = currentEpisode();
    menu_support::writeTicketLabel(m_ticketLabel.get());
    menu_support::showHeroNode(m_heroNodes, episodeId);
    _updateChapterButtons(episodeId);
}

void EpisodeMenu::_updateChapterButtons(int episodeId) {
    const UserDataManager* users = UserDataManager::getInstance();
    const MasterDataManager* master = MasterDataManager::getInstance();
    // For an owned episode, or without user or master data, the buttons are left as the layout set
    // them.
    if (users == nullptr || master == nullptr || users->isOwnEpisode(episodeId)) {
        return;
    }
    const int points = users->getEpisodePoint(episodeId);
    // Chapter n is open while chapters 1 to n-1 are all completed.
    bool open = true;
    for (int chapter = kFirstChapter; chapter <= kLastChapter; ++chapter) {
        if (chapter > kFirstChapter) {
            const StoryMasterData* previous = master->getStoryData(episodeId, chapter - 1, points);
            // Once false, open stays false for the rest of the loop. With chapters 1 and 2
            // completed but not 3, chapters 1 to 3 are active and 4 to 12 are not. A chapter
            // without a story record counts as not completed and closes all later ones.
            open = open && previous != nullptr && users->isCompleted(previous->getStoryId());
        }
        for (const auto& button : m_buttons) {
            if (button->getButtonId() == chapter) {
                button->setActive(open, true);
            }
        }
    }
}

bool EpisodeMenu::onTap(kestro::KRButton* button, engine::Touch*) {
    if (isLocked()) {
        return true;
    }
    const int id = button->getButtonId();
    if (id >= kFirstChapter && id < kLastChapter) {
        _startChapter(id);
    } else if (id == kLastChapter) {
        _openEnding();
    } else if (id == kBack) {
        setLocked(true);
        GameManager::playCancelSE();
        menu_support::replaceGameNode("character_explanation.ccbi");
    } else if (id == kShop) {
        setLocked(true);
        GameManager::playConfirmSE();
        // The callback holds its own reference, so this screen still exists when the shop closes.
        // The ticket label is rewritten then because the count may have changed in the shop.
        engine::RefPtr<EpisodeMenu> self(this);
        if (!menu_support::openDialog("shop.ccbi", [self] {
                self->setLocked(false);
                menu_support::writeTicketLabel(self->m_ticketLabel.get());
            })) {
            // No shop in this build: nothing opened, so nothing will close.
            GameManager::playCancelSE();
            setLocked(false);
        }
    }
    return true;
}

void EpisodeMenu::_startChapter(int chapterId) {
    GameManager::playConfirmSE();
    setLocked(true);
    GameManager* game = GameManager::getInstance();
    // After a successful load the lock is kept while the story takes over; after a failure the
    // menu stays, so it is released for another try.
    if (game != nullptr && game->loadGame(currentEpisode(), chapterId)) {
        menu_support::startGameReturningTo("episode.ccbi");
    } else {
        setLocked(false);
    }
}

void EpisodeMenu::_openEnding() {
    GameManager::playConfirmSE();
    setLocked(true);
    const int episodeId = currentEpisode();
    const MasterDataManager* master = MasterDataManager::getInstance();
    const StoryMasterData* story =
        master ? master->getStoryData(episodeId, kLastChapter, episodePoint(episodeId)) : nullptr;
    const GameManager* game = GameManager::getInstance();
    // Three outcomes follow: a valid story leads to the ending list, a missing record is logged
    // and leaves the menu usable, and a story that exists but is not yet valid is offered through
    // the ticket dialog.
    if (game != nullptr && game->isValidStory(story)) {
        menu_support::replaceGameNode("last_episode.ccbi");
        return;
    }
    if (story == nullptr) {
        engine::logError(kLogArea, "episode %d has no ending chapter", episodeId);
        setLocked(false);
        return;
    }
    engine::RefPtr<EpisodeMenu> self(this);
    // The callback is not told what the player chose. It simply tries to load chapter 12, and when
    // loadGame refuses, the player is back on the unlocked menu.
    const bool opened = _openEndingTicketDialog(story->getStoryId(), [self, episodeId] {
        self->setLocked(false);
        GameManager* manager = GameManager::getInstance();
        if (manager != nullptr && manager->loadGame(episodeId, kLastChapter)) {
            menu_support::startGameReturningTo("character_explanation.ccbi");
        }
    });
    if (!opened) {
        GameManager::playCancelSE();
        setLocked(false);
    }
}

bool EpisodeMenu::_openEndingTicketDialog(int storyId, std::function<void()> closed) {
    // The dialog spends the ending ticket of the story on the server; `closed` runs once it has
    // gone, whatever the player chose.
    kestro::KRUIManager* ui = kestro::KRUIManager::s_pInstance;
    // A null manager, a dialog that did not open and one of another type all end as null here, and
    // the caller then releases its lock.
    auto* dialog = dynamic_cast<ConsumeTicket*>(ui ? ui->beginDialog(kEndingTicketLayout, closed) : nullptr);
    if (dialog == nullptr) {
        return false;
    }
    dialog->setAssetCategory(ConsumeTicket::kCategoryEndingTicket, nullptr, nullptr);
    dialog->setParam(storyId);
    return true;
}
