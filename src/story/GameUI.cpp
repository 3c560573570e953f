/*
 * Turns button taps and desktop keys into actions on the story. Taps and several of the keys go
 * through runButton, which first stops auto or skip and then carries out the button's action.
 * onStart attaches the keyboard listener and shows the language button only when a translation is
 * available. What a key does depends on the dialog layer, looked at afresh for each key press:
 * while it holds anything, the row's own actions are blocked and an open settings dialog or
 * backlog gets its keys instead.
 */
#include "story/GameUI.h"

#include <algorithm>
#include <cstring>

#include "data/MasterDataManager.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "framework/KRResourceManager.h"
#include "framework/KRUIManager.h"
#include "framework/SceneManager.h"
#include "story/GameHistory.h"
#include "story/GameManager.h"
#include "story/GameSetting.h"
#include "story/LayoutMembers_internal.h"

namespace {

const char* const kLogArea = "game-ui";
// How far the backlog moves for a wheel notch and for a paging key, in wheel steps.
const float kWheelLines = 1.0f;
const float kPageLines = 5.0f;

// The front-most node of type T in the dialog layer.
template <class T>
T* topmostDialog(kestro::KRUIManager* ui) {
    T* found = nullptr;
    for (engine::Node* child : ui->getDialogLayer()->getChildren()) {
        if (auto* node = dynamic_cast<T*>(child)) {
            // No break here: a later child replaces an earlier match, so the last one in the list
            // wins; with no match the result is null.
            found = node;
        }
    }
    return found;
}

}  // namespace

GameUI* GameUI::create() {
    return kestro::createLayoutNode<GameUI>();
}

GameUI::GameUI() {
    _clear();
}

GameUI::~GameUI() {
    _destroy();
}

void GameUI::_clear() {
    m_isOutSideTouchClose = false;
    m_backgroundType = 0;
    m_openAnimationType = 0;
    m_closeAnimationType = 0;
}

void GameUI::_destroy() {
    if (m_keyListener) {
        // Asks for an existing director only, since the row may be destroyed when the director is
        // already gone.
        if (engine::Director* director = engine::Director::getInstanceIfExists()) {
            director->getEventDispatcher()->removeEventListener(m_keyListener.get());
        }
        m_keyListener = nullptr;
    }
    m_transJp = nullptr;
    m_transEn = nullptr;
    m_buttonList.clear();
}

bool GameUI::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    _setButtonListener(name, node);
    if (target != this || name == nullptr) {
        return false;
    }
    if (story_layout::isButtonName(name)) {
        story_layout::collectButton(m_buttonList, name, node);
        return true;
    }
    if (std::strcmp(name, "trans_jp") == 0) {
        return story_layout::bindMember(m_transJp, node);
    }
    if (std::strcmp(name, "trans_en") == 0) {
        return story_layout::bindMember(m_transEn, node);
    }
    return false;
}

void GameUI::onStart() {
    // A second onStart keeps the listener it has; adding another would run each key's action
    // twice.
    if (!m_keyListener) {
        m_keyListener.reset(engine::EventListenerKeyboard::create());
        if (m_keyListener) {
            GameUI* self = this;  // the listener goes with the node
            m_keyListener->onKeyPressed = [self](engine::EventKeyboard::KeyCode code, engine::Event*) {
                self->_onKey(code, true);
            };
            m_keyListener->onKeyReleased = [self](engine::EventKeyboard::KeyCode code, engine::Event*) {
                self->_onKey(code, false);
            };
            engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
                m_keyListener.get(), this);
        }
    }
    // Hidden first, so that the early return below leaves no language button when there is no
    // manager or no translation.
    for (const auto& button : m_buttonList) {
        if (button->getButtonId() == kLanguage) {
            button->setVisible(false);
        }
    }
    GameManager* game = GameManager::getInstance();
    if (game == nullptr || !game->isTransAvailable()) {
        return;
    }
    _setTransId(game->getTransLang());
    for (const auto& button : m_buttonList) {
        if (button->getButtonId() == kLanguage) {
            button->setVisible(true);
        }
    }
}

void GameUI::_setTransId(int language) {
    if (language != 1 && language != 2) {
        return;
    }
    if (m_transJp) {
        m_transJp->setVisible(language == 1);
    }
    if (m_transEn) {
        m_transEn->setVisible(language == 2);
    }
}

bool GameUI::onTap(kestro::KRButton* button, engine::Touch*) {
    runButton(button->getButtonId());
    return true;
}

void GameUI::runButton(int id) {
    GameManager* game = GameManager::getInstance();
    if (game == nullptr) {
        return;
    }
    // Any tap on the row ends the reading modes first: a reader who reaches for a button wants
    // the story to hold still.
    game->endAuto();
    switch (id) {
        case kSettings:
            GameManager::playConfirmSE();
            _openSetting();
            break;
        case kBacklog:
            _openHistory();
            break;
        case kSkip:
            game->startSkip();
            break;
        case kAuto:
            game->startAuto();
            break;
        case kSave:
            // The episode's save and the reader's own slot, which the settings dialog loads.
            game->save();
            game->saveSingleSlot();
            // Both saves have been made by now; a missing SceneManager costs just the message.
            if (SceneManager::s_pInstance) {
                SceneManager::s_pInstance->openOneButtonPopup(
                    "", story_layout::message("MS_SAVE_COMPLETE").c_str(), nullptr, nullptr);
            }
            break;
        case kLanguage:
            game->nextTransLang();
            _setTransId(game->getTransLang());
            break;
        default:
            break;
    }
}

void GameUI::_openSetting() {
    kestro::KRUIManager* ui = kestro::KRUIManager::s_pInstance;
    // Any child in the dialog layer blocks the settings, so a second tap or key can't stack two of
    // them.
    if (ui == nullptr || !ui->getDialogLayer()->getChildren().empty()) {
        return;
    }
    // The reference held by the closure keeps the row alive until the dialog lets go of it.
    // m_settingClosedFunc is read when the dialog closes, so a function set after opening still
    // runs.
    engine::RefPtr<GameUI> self(this);
    ui->beginDialog(kSettingLayout, [self] {
        if (self->m_settingClosedFunc) {
            self->m_settingClosedFunc();
        }
    });
}

void GameUI::_openHistory() {
    kestro::KRUIManager* ui = kestro::KRUIManager::s_pInstance;
    kestro::KRResourceManager* resources = kestro::KRResourceManager::s_pInstance;
    if (ui == nullptr || resources == nullptr) {
        return;
    }
    engine::Node* history = resources->createNodeFromResource(kHistoryLayout, "ccbi_files/");
    if (history == nullptr) {
        engine::logError(kLogArea, "the backlog layout %s builds nothing", kHistoryLayout);
        return;
    }
    // Above whatever the dialog layer holds, as a dialog would open, but without the dialog's
    // guard and animations: the backlog's own backdrop takes the touches.
    engine::Layer* layer = ui->getDialogLayer();
    int zOrder = 0;
    for (engine::Node* child : layer->getChildren()) {
        // Two above the highest child: with children at 0 and 4 the backlog gets 6, and in an
        // empty layer it gets 0.
        zOrder = std::max(zOrder, child->getLocalZOrder() + 2);
    }
    layer->addChild(history, zOrder);
}

// A release matters for Ctrl alone. A press is matched against what covers the row, so the same
// key can open, scroll or close.
void GameUI::_onKey(engine::EventKeyboard::KeyCode code, bool pressed) {
    using Key = engine::EventKeyboard::KeyCode;
    GameManager* game = GameManager::getInstance();
    kestro::KRUIManager* ui = kestro::KRUIManager::s_pInstance;
    if (game == nullptr || ui == nullptr) {
        return;
    }
    if (!pressed) {
        // Skipping lasts while Ctrl is held.
        if (code == Key::Ctrl && game->isSkip()) {
            // Tied to isSkip, so letting go of Ctrl leaves auto reading on.
            game->endAuto();
        }
        return;
    }
    GameSetting* setting = topmostDialog<GameSetting>(ui);
    GameHistory* history = topmostDialog<GameHistory>(ui);
    // Whatever the dialog layer holds covers the row, as it takes the taps meant for the buttons.
    const bool covered = !ui->getDialogLayer()->getChildren().empty();
    switch (code) {
        case Key::Space:
        case Key::Enter:
            // m_advanceFunc is empty until it has been set, and calling an empty std::function
            // would throw.
            if (!covered && m_advanceFunc) {
                m_advanceFunc();
            }
            break;
        case Key::Ctrl:
            if (!covered) {
                runButton(kSkip);
            }
            break;
        case Key::A:
            if (!covered) {
                // Checked before runButton, because that ends auto first and would start it again
                // instead of switching it off. While skipping, A takes the other branch: skip ends
                // and auto starts.
                if (game->isAuto() && !game->isSkip()) {
                    game->endAuto();
                } else {
                    runButton(kAuto);
                }
            }
            break;
        case Key::PageUp:
        case Key::WheelUp:
            // The press that opens the backlog doesn't scroll it; the next one does, by 5 steps
            // for Page Up and 1 for the wheel.
            if (history != nullptr) {
                history->scrollLines(code == Key::PageUp ? kPageLines : kWheelLines);
            } else if (!covered) {
                runButton(kBacklog);
            }
            break;
        case Key::PageDown:
        case Key::WheelDown:
            // Scrolling down never opens the backlog; with it open, the steps are negative: -5 or
            // -1.
            if (history != nullptr) {
                history->scrollLines(code == Key::PageDown ? -kPageLines : -kWheelLines);
            }
            break;
        case Key::Escape:
            // One dialog is closed per press, the settings before the backlog. If something else
            // covers the row, Escape does nothing here.
            if (setting != nullptr) {
                setting->close();
            } else if (history != nullptr) {
                history->close();
            } else if (!covered) {
                runButton(kSettings);
            }
            break;
        default:
            break;
    }
}
