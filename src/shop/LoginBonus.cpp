/*
 * Binds the layout's labels and buttons, then runs the extra-bonus video as a chain of callbacks:
 * confirmation popup, loading dialog, the delegate's video, report to the server, status refresh.
 * The lock taken at the tap covers the whole chain, and the paths that end it without closing the
 * dialog release it. The callbacks hold a reference to the dialog, so its members can still be
 * used when an answer comes late. Layout variables must be registered before setLoginBonus and
 * onStart, which work on what was bound.
 */
#include "shop/LoginBonus.h"

#include "data/MessageFormat.h"
#include "data/UserDataManager.h"
#include "data/UserStatusData.h"
#include "engine/text/Label.h"
#include "framework/KRUIManager.h"
#include "framework/SceneManager.h"
#include "shop/KRTapjoyManager.h"
#include "shop/RewardDialogSupport_internal.h"
#include "story/GameManager.h"

#include <cstring>

namespace {

enum ButtonId { kClose = 1, kVideo = 2 };

// A missing user or status counts as no video, so the button stays inactive until the status can
// be read.
bool videoAvailable() {
    UserDataManager* user = UserDataManager::getInstance();
    UserStatusData* status = user ? user->getUserStatusData() : nullptr;
    return status && status->getVideoAvailable() != 0;
}

}  // namespace

LoginBonus* LoginBonus::create() {
    return kestro::createLayoutNode<LoginBonus>();
}

LoginBonus::LoginBonus() {
    _clear();
}

LoginBonus::~LoginBonus() {
    _destroy();
}

void LoginBonus::_clear() {
    m_isOutSideTouchClose = false;
    m_backgroundType = 1;
    m_openAnimationType = 1;
    m_closeAnimationType = 1;
    m_buttons.clear();
}

void LoginBonus::_destroy() {
    m_message.reset();
    m_loading.reset();
    m_buttons.clear();
}

bool LoginBonus::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    _setButtonListener(name, node);
    if (target != this || name == nullptr) {
        return false;
    }
    // Compares the prefix only, so a name such as "krButton2" is collected too; a node of another
    // type under such a name is refused.
    if (std::strncmp(name, "krButton", 8) == 0) {
        if (auto* button = dynamic_cast<kestro::KRButton*>(node)) {
            m_buttons.push_back(button);
            return true;
        }
        return false;
    }
    // Labels whose name merely begins with "message" get the dialog font, but only the exact name
    // is kept for the bonus text.
    if (std::strncmp(name, "message", 7) == 0) {
        engine::Label* label = reward_dialog::useDialogFont(node);
        if (label && std::strcmp(name, "message") == 0) {
            m_message.reset(label);
        }
        return label != nullptr;
    }
    return false;
}

// Reads the message key out of the label and puts the finished text in its place, so the key is
// there for the first call only. Does nothing when the layout bound no label.
void LoginBonus::setLoginBonus(int bonus) {
    if (m_message) {
        // The text comes from the message table: formatted by hand, never as a printf format.
        m_message->setString(formatMessage(reward_dialog::text(m_message->getString()), bonus));
    }
}

void LoginBonus::onStart() {
    kestro::KRNode::onStart();
    _updateButtons();
}

void LoginBonus::_updateButtons() {
    bool available = videoAvailable();
    for (kestro::KRButton* button : m_buttons) {
        if (button->getButtonId() == kVideo) {
            button->setActive(available, true);
        }
    }
}

int LoginBonus::getBackButtonId() const {
    return kClose;
}

// Returns true on every path, so a tap on a locked dialog or an unknown button is swallowed.
bool LoginBonus::onTap(kestro::KRButton* button, engine::Touch*) {
    if (isLocked() || button == nullptr) {
        return true;
    }
    switch (button->getButtonId()) {
        case kClose:
            setLocked(true);
            GameManager::playConfirmSE();
            kestro::KRUIManager::s_pInstance->endDialog(this, nullptr);
            break;
        case kVideo: {
            setLocked(true);
            GameManager::playConfirmSE();
            // The popup's callbacks outlive this call; the captured reference keeps the dialog
            // alive until one of them has run.
            engine::RefPtr<LoginBonus> self(this);
            SceneManager::s_pInstance->openTwoButtonPopup(
                "", reward_dialog::text("MS_PLAY_VIDEO_CONFIRM").c_str(), [self] { self->_playVideo(); },
                [self] { self->setLocked(false); });
            break;
        }
        default:
            break;
    }
    return true;
}

// Runs with the lock already taken by onTap, so the early return has to release it or the dialog
// would ignore further taps.
void LoginBonus::_playVideo() {
    KRTapjoyManager::Delegate* delegate = KRTapjoyManager::getDelegate();
    if (!KRTapjoyManager::s_pInstance || !KRTapjoyManager::s_pInstance->isConnected() || !delegate) {
        reward_dialog::showMessage("MS_VIDEO_FAILED");
        setLocked(false);
        return;
    }
    m_loading.reset(dynamic_cast<kestro::KRNode*>(reward_dialog::openLoading()));
    engine::RefPtr<LoginBonus> self(this);
    delegate->playVideoAd(
        [self] {
            // Closed before the reset: the other way round, a null pointer would be passed and the
            // loading dialog would stay open.
            reward_dialog::closeLoading(self->m_loading.get());
            self->m_loading.reset();
            self->_requestVideoComplete();
        },
        [self] {
            reward_dialog::closeLoading(self->m_loading.get());
            self->m_loading.reset();
            reward_dialog::showMessage("MS_ANDROID_VIDEO_UNAVAILABLE");
            self->setLocked(false);
        });
}

void LoginBonus::_requestVideoComplete() {
    engine::RefPtr<LoginBonus> self(this);
    ApiManager::s_pInstance->requestTJVideoLoginBonusComplete(
        [self](Json* list) {
            const Json* item = list ? list->getMember("060003") : nullptr;
            // An answer without "060003" or without "bonus" reads as 0: no message is shown, yet
            // the status is still refreshed and the dialog unlocked.
            int bonus = item ? item->getInt("bonus", 0) : 0;
            if (bonus > 0) {
                reward_dialog::showMessage(formatMessage(reward_dialog::text("MS_LOGIN_BONUS_GET"), bonus));
            }
            ApiManager::s_pInstance->requestUserStatusOnly(
                [self](Json*) {
                    // The buttons are set again because the refreshed status may no longer allow a
                    // video; when the refresh fails they keep their state.
                    self->_updateButtons();
                    self->setLocked(false);
                },
                [self](Json*) { self->setLocked(false); });
        },
        // The server's own error policy tells the player; the report goes again until accepted.
        [self](Json*) { self->_requestVideoComplete(); });
}
