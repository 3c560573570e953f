/*
 * Runs the page of the current episode around one screen lock: a tap accepted by onTap locks the
 * page, and its path then ends in a screen change, a game start or an unlock, often from a
 * callback. While the layout is read, onRegisterVariable keeps the named nodes, and onStart hands
 * the hero nodes and the ticket label to the helpers that fill them. A path added here must also
 * end in an unlock or a change of screen, or the page stops answering taps.
 */
#include "menu/CharacterDetailUI.h"

#include <cstring>

#include "data/SaveManager.h"
#include "engine/text/Label.h"
#include "menu/MenuSupport_internal.h"
#include "net/ApiManager.h"
#include "story/GameManager.h"

namespace {

// Order matters: the position of a name here is the slot its node takes in m_heroNodes, so
// "character3" lands in slot 2.
const char* const kHeroMembers[4] = {"character1", "character2", "character3", "character4"};
const char* const kEndingNames[4] = {"happy", "good", "twins", "non_twins"};

// Yields 0 when there is no GameManager, so callers get a number without testing for null
// themselves.
int currentEpisode() {
    const GameManager* game = GameManager::getInstance();
    return game ? game->getEpisodeId() : 0;
}

}  // namespace

CharacterDetailUI* CharacterDetailUI::create() {
    return kestro::createLayoutNode<CharacterDetailUI>();
}

CharacterDetailUI::CharacterDetailUI() {
    _clear();
}

CharacterDetailUI::~CharacterDetailUI() {
    for (auto& node : m_heroNodes) {
        node = nullptr;
    }
    m_ticketLabel = nullptr;
    m_background = nullptr;
    m_first = nullptr;
    m_normal = nullptr;
    m_purchased = nullptr;
}

void CharacterDetailUI::_clear() {
    m_isOutSideTouchClose = false;
    m_backgroundType = 0;
    m_openAnimationType = 0;
    m_closeAnimationType = 0;
}

bool CharacterDetailUI::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    // Both button steps run before the target test, so a button is hooked up even when the layout
    // names another object as target.
    _setButtonListener(name, node);
    menu_support::addButton(m_buttons, name, node);
    if (target != this || name == nullptr) {
        return false;
    }
    // Swaps the font file but keeps the size set in the layout. There is no return here, so a
    // label goes on through the name tests below. "story_ticket_label" does not start with "label"
    // and so keeps its own font.
    if (std::strncmp(name, "label", 5) == 0) {
        if (auto* label = dynamic_cast<engine::Label*>(node)) {
            label->setTTFConfig({kFontFile, label->getSystemFontSize()});
        }
    }
    for (int index = 0; index < 4; ++index) {
        if (std::strcmp(name, kHeroMembers[index]) == 0) {
            return menu_support::keepMember(m_heroNodes[index], node);
        }
    }
    if (std::strcmp(name, "story_ticket_label") == 0) {
        return menu_support::keepMember(m_ticketLabel, node);
    }
    if (std::strcmp(name, "background") == 0) {
        return menu_support::keepMember(m_background, node);
    }
    if (std::strcmp(name, "first") == 0) {
        return menu_support::keepMember(m_first, node);
    }
    if (std::strcmp(name, "normal") == 0) {
        return menu_support::keepMember(m_normal, node);
    }
    if (std::strcmp(name, "purchased") == 0) {
        return menu_support::keepMember(m_purchased, node);
    }
    // Buttons and plain labels have no member of their own, yet their names still count as
    // handled. Any other unknown name gives false.
    return menu_support::isButtonName(name) || std::strncmp(name, "label", 5) == 0;
}

void CharacterDetailUI::onStart() {
    kestro::KRNode::onStart();
    menu_support::showHeroNode(m_heroNodes, currentEpisode());
    menu_support::writeTicketLabel(m_ticketLabel.get());
}

bool CharacterDetailUI::onTap(kestro::KRButton* button, engine::Touch*) {
    // Taps during a lock are swallowed, so a second tap cannot start another request or dialog
    // while the first is pending.
    if (isLocked()) {
        return true;
    }
    const int id = button->getButtonId();
    if (id == kBack) {
        setLocked(true);
        GameManager::playCancelSE();
        menu_support::replaceGameNode("charactersentaku.ccbi");
        return true;
    }
    // This range test has to precede the lock. An id such as 0 or 7 would otherwise lock the page
    // and reach the default case, which never unlocks it.
    if (id < kShop || id > kEndings) {
        return true;
    }
    setLocked(true);
    GameManager::playConfirmSE();
    const int episodeId = currentEpisode();
    const GameManager* game = GameManager::getInstance();
    // The callback below captures this reference, which keeps the page alive until the dialog has
    // closed, even if the scene lets go of it sooner.
    engine::RefPtr<CharacterDetailUI> self(this);
    switch (id) {
        case kShop:
            if (!menu_support::openDialog("shop.ccbi", [self] {
                    self->setLocked(false);
                    // The ticket label is written again on closing because a visit to the shop may
                    // have changed what it shows.
                    menu_support::writeTicketLabel(self->m_ticketLabel.get());
                })) {
                // No shop in this build: nothing opened, so nothing will close.
                GameManager::playCancelSE();
                setLocked(false);
            }
            break;
        case kStills:
            if (game != nullptr && game->isStillOpen(episodeId)) {
                menu_support::replaceGameNode("still_display.ccbi");
            } else {
                _unlockWithMessage("MS_STILL_UNLOCKED");
            }
            break;
        case kStart:
            _startGame(episodeId);
            break;
        case kReset:
            _reset(episodeId);
            break;
        case kEndings: {
            bool open = false;
            // One open ending out of the four is enough, so the search stops at the first hit.
            for (const char* name : kEndingNames) {
                if (game != nullptr && game->isEndOpen(episodeId, name)) {
                    open = true;
                    break;
                }
            }
            if (open) {
                menu_support::replaceGameNode("last_episode.ccbi");
            } else {
                _unlockWithMessage("MS_STILL_UNLOCKED");
            }
            break;
        }
        default:
            break;
    }
    return true;
}

// Keeps the page locked while the popup is up; only its callback unlocks. Callers must therefore
// not unlock as well, or the page would take taps behind the popup.
void CharacterDetailUI::_unlockWithMessage(const char* key) {
    engine::RefPtr<CharacterDetailUI> self(this);
    menu_support::openOneButtonPopup(key, [self] { self->setLocked(false); });
}

void CharacterDetailUI::_startGame(int episodeId) {
    GameManager* game = GameManager::getInstance();
    const SaveManager* saves = SaveManager::getInstance();
    if (game == nullptr || saves == nullptr) {
        setLocked(false);
        return;
    }
    // The load is tried only if a save exists. A missing save and a failed load both fall through
    // to the server request below.
    if (saves->hasUserSaveData(episodeId) && game->loadSaveData(episodeId)) {
        game->setAutoSaveEnabled(true);
        menu_support::startGameReturningTo("character_explanation.ccbi");
        return;
    }
    ApiManager* api = ApiManager::getInstance();
    if (api == nullptr) {
        setLocked(false);
        return;
    }
    // The server's answer stores the episode's save, so a success tries again. A failure has
    // already been shown to the player; asking again from it would, offline, reopen the error
    // after every dismissal and keep the player on this screen. Unlocked, a further tap tries
    // again.
    engine::RefPtr<CharacterDetailUI> self(this);
    api->requestChapterOpen(
        episodeId, kRouteStartChapter, 0, [self, episodeId](Json*) { self->_startGame(episodeId); },
        [self](Json*) { self->setLocked(false); });
}

// One lock spans the whole chain: confirmation, server request, completion message and its
// dismissal. Declining, a failed request or a missing ApiManager each release it early.
void CharacterDetailUI::_reset(int episodeId) {
    engine::RefPtr<CharacterDetailUI> self(this);
    menu_support::openTwoButtonPopup(
        "MS_STORY_RESET_CONFIRM_MESSAGE",
        [self, episodeId] {
            // Looked up when the player confirms, not when the popup opens, so the pointer is not
            // held across the wait.
            ApiManager* api = ApiManager::getInstance();
            if (api == nullptr) {
                self->setLocked(false);
                return;
            }
            api->requestChapterReset(
                episodeId, kRouteStartChapter,
                [self](Json*) { self->_unlockWithMessage("MS_STORY_RESET_COMPLETE_MESSAGE"); },
                [self](Json*) { self->setLocked(false); });
        },
        [self] { self->setLocked(false); });
}
