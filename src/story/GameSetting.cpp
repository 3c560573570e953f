/*
 * Runs the story's settings dialog: sliders for text opacity, volume and auto speed, speed
 * buttons, and buttons to load, quit or read in reverse. Layout binding fills the members, onStart
 * copies the stored settings into the sliders, and update then polls them each frame and passes on
 * whatever differs from the last value seen. The speed buttons and the speed slider change the
 * same setting, so each path refreshes the other's display. Settings live in GameManager and the
 * sound manager; the dialog keeps only the last seen slider values.
 */
#include "story/GameSetting.h"

#include <cstring>

#include "data/MasterDataManager.h"
#include "engine/ui/ControlSlider.h"
#include "framework/KRSoundManager.h"
#include "framework/KRUIManager.h"
#include "framework/SceneManager.h"
#include "story/GameManager.h"
#include "story/LayoutMembers_internal.h"

namespace {

// By GameManager's interval formula, (1 - speed) * 3 + 0.5, slow waits 3.5 seconds between pages
// and normal 0.5. The default branch serves kSpeedFast, so callers must pass only the three speed
// ids.
float speedOfButton(int id) {
    switch (id) {
        case GameSetting::kSpeedNormal:
            return 1.0f;
        case GameSetting::kSpeedSlow:
            return 0.0f;
        default:
            return 2.0f;
    }
}

}  // namespace

GameSetting* GameSetting::create() {
    return kestro::createLayoutNode<GameSetting>();
}

GameSetting::GameSetting() {
    _clear();
}

GameSetting::~GameSetting() {
    _destroy();
}

void GameSetting::_clear() {
    m_isOutSideTouchClose = false;
    m_backgroundType = 1;
    m_openAnimationType = 1;
    m_closeAnimationType = 1;
    m_textOpacity = 1.0f;
    m_volume = 1.0f;
    m_autoSpeed = 1.0f;
}

void GameSetting::_destroy() {
    m_slider = nullptr;
    m_sound_slider = nullptr;
    m_auto_slider = nullptr;
    m_buttonList.clear();
}

bool GameSetting::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    // Runs before the target check, so nodes bound to another target pass through it too.
    _setButtonListener(name, node);
    if (target != this || name == nullptr) {
        return false;
    }
    // Every "label..." member holds a message key in the layout.
    if (std::strncmp(name, "label", 5) == 0) {
        story_layout::prepareMessageLabel(node, kFontFile);
        return true;
    }
    if (story_layout::isButtonName(name)) {
        story_layout::collectButton(m_buttonList, name, node);
        return true;
    }
    if (std::strcmp(name, "slider") == 0) {
        return story_layout::bindMember(m_slider, node);
    }
    if (std::strcmp(name, "sound_slider") == 0) {
        return story_layout::bindMember(m_sound_slider, node);
    }
    if (std::strcmp(name, "auto_slider") == 0) {
        return story_layout::bindMember(m_auto_slider, node);
    }
    return false;
}

void GameSetting::onStart() {
    GameManager* game = GameManager::getInstance();
    // What a slider shows after being set is what counts as seen, so that a stored value outside a slider's
    // range (auto speed 2.0 on a 0..1 slider) is not overwritten by the slider's clamped value on the first
    // frame.
    if (m_slider && game) {
        m_slider->setValue(game->getTextOpacity());
        m_textOpacity = m_slider->getValue();
    }
    if (m_auto_slider && game) {
        m_auto_slider->setValue(game->getAutoSpeed());
        m_autoSpeed = m_auto_slider->getValue();
    }
    if (m_sound_slider && kestro::KRSoundManager::s_pInstance) {
        m_sound_slider->setValue(kestro::KRSoundManager::s_pInstance->getMasterVolume());
        m_volume = m_sound_slider->getValue();
    }
    _updateButtons();
}

void GameSetting::update(float) {
    GameManager* game = GameManager::getInstance();
    if (game == nullptr) {
        return;
    }
    // Exact float comparison works here because m_autoSpeed was itself read back from the slider,
    // so an untouched slider compares equal.
    if (m_auto_slider && m_auto_slider->getValue() != m_autoSpeed) {
        m_autoSpeed = m_auto_slider->getValue();
        game->setAutoSpeed(m_autoSpeed);
        // A slider move can reach or leave a button's exact speed, which changes which button
        // counts as current.
        _updateButtons();
    }
    if (m_slider && m_slider->getValue() != m_textOpacity) {
        m_textOpacity = m_slider->getValue();
        game->setTextOpacity(m_textOpacity);
    }
    // While there is no sound manager m_volume stays unchanged, so the move is still pending and
    // is applied once one exists.
    if (m_sound_slider && m_sound_slider->getValue() != m_volume && kestro::KRSoundManager::s_pInstance) {
        m_volume = m_sound_slider->getValue();
        kestro::KRSoundManager::s_pInstance->setMasterVolume(m_volume);
    }
}

// Stores the opacity once more, catching a slider move made after the last update. The auto speed
// is not written here: with 2.0 stored and the slider clamped to 1.0, that would lower the
// reader's setting.
void GameSetting::onEnd() {
    GameManager* game = GameManager::getInstance();
    if (m_slider && game) {
        game->setTextOpacity(m_slider->getValue());
    }
}

void GameSetting::close() {
    if (kestro::KRUIManager* ui = kestro::KRUIManager::s_pInstance) {
        GameManager::playCancelSE();
        ui->endDialog(this, nullptr);
    }
}

// Every tap is reported as handled, including unknown ids and taps that come while a manager is
// missing.
bool GameSetting::onTap(kestro::KRButton* button, engine::Touch*) {
    GameManager* game = GameManager::getInstance();
    kestro::KRUIManager* ui = kestro::KRUIManager::s_pInstance;
    if (game == nullptr || ui == nullptr) {
        return true;
    }
    switch (button->getButtonId()) {
        case kClose:
            close();
            break;
        case kSpeedNormal:
        case kSpeedSlow:
        case kSpeedFast:
            GameManager::playConfirmSE();
            _setAutoSpeed(speedOfButton(button->getButtonId()));
            break;
        case kLoad:
            GameManager::playConfirmSE();
            _load();
            break;
        case kQuit:
            GameManager::playConfirmSE();
            _quit();
            break;
        case kReverse:
            // Reverse reading starts from the dialog's end callback, not at the tap. The callback
            // captures nothing and asks for GameManager again, so it relies on neither this dialog
            // nor the earlier pointer.
            ui->endDialog(this, [] {
                if (GameManager* current = GameManager::getInstance()) {
                    current->startReverse();
                }
            });
            break;
        default:
            break;
    }
    return true;
}

void GameSetting::_setAutoSpeed(float speed) {
    // Used without a null check because onTap, the caller, has already made sure GameManager
    // exists.
    GameManager::getInstance()->setAutoSpeed(speed);
    // The slider shows the new speed as far as its range goes; seen as it stands, so the next
    // frame does not take the slider's clamped value for a move of the reader's.
    if (m_auto_slider) {
        m_auto_slider->setValue(speed);
        m_autoSpeed = m_auto_slider->getValue();
    }
    _updateButtons();
}

void GameSetting::_updateButtons() {
    GameManager* game = GameManager::getInstance();
    if (game == nullptr) {
        return;
    }
    const float speed = game->getAutoSpeed();
    for (const auto& button : m_buttonList) {
        const int id = button->getButtonId();
        if (id == kSpeedNormal || id == kSpeedSlow || id == kSpeedFast) {
            // Exact equality marks at most one button as current. A speed of 0.4 set by the slider
            // matches none, so all three stay active.
            const bool current = speedOfButton(id) == speed;
            button->setActive(!current, current);
        } else if (id == kLoad) {
            const bool hasSave = game->hasSave();
            button->setActive(hasSave, !hasSave);
        }
    }
}

void GameSetting::_load() {
    GameManager* game = GameManager::getInstance();
    // A save can be present and still fail to load, for example when its story is gone; the dialog
    // then stays open and the running story is not restarted.
    if (!game->hasSave() || !game->loadSave()) {
        return;
    }
    // The position has to be restored first, since startLoadGame expects an open story. It makes
    // no new scene because the game scene is already running beneath the dialog. The callback is
    // kept for the end of the story and opens the main menu itself, as the empty layout name asks
    // for.
    game->startLoadGame([] {
        if (GameManager* current = GameManager::getInstance()) {
            current->openMainMenu("");
        }
    });
    // Makes the player draw the restored page in place of the one still on screen.
    game->setRestartDisplay(true);
    kestro::KRUIManager::s_pInstance->endDialog(this, nullptr);
}

void GameSetting::_quit() {
    story_layout::confirmLeavingStory(this);
}
