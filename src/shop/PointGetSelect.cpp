/*
 * Shows the player's points and offers two ways to earn more, a rewarded video and the offer wall,
 * both started through the delegate of KRTapjoyManager. The video path locks the dialog, reports
 * the finished video, refreshes the status and rewrites the label before unlocking. The wall path
 * takes no lock here and rewrites the label from the success callback of a sync. Callbacks that
 * touch the dialog hold a reference to it, so it outlives a late answer.
 */
#include "shop/PointGetSelect.h"

#include "data/UserDataManager.h"
#include "data/UserStatusData.h"
#include "engine/text/Label.h"
#include "framework/KRUIManager.h"
#include "net/ApiManager.h"
#include "shop/KRTapjoyManager.h"
#include "shop/RewardDialogSupport_internal.h"
#include "story/GameManager.h"

#include <cstring>
#include <string>

namespace {

enum ButtonId { kVideo = 1, kOfferWall = 2, kClose = 3 };

// True only when the manager exists, is connected and a delegate is set; the tap handlers rely on
// this before they use the delegate without a check of their own.
bool wallConnected() {
    return KRTapjoyManager::s_pInstance && KRTapjoyManager::s_pInstance->isConnected() &&
           KRTapjoyManager::getDelegate();
}

}  // namespace

PointGetSelect* PointGetSelect::create() {
    return kestro::createLayoutNode<PointGetSelect>();
}

PointGetSelect* PointGetSelect::open(const std::function<void()>& closed) {
    kestro::KRUIManager* ui = kestro::KRUIManager::s_pInstance;
    // An empty callback is replaced by one that does nothing, so beginDialog is always handed
    // something it can call. The cast gives null when the layout's root is not this dialog.
    return ui ? dynamic_cast<PointGetSelect*>(ui->beginDialog(
                    kLayout, closed ? closed : [] {}))
              : nullptr;
}

PointGetSelect::PointGetSelect() {
    _clear();
}

PointGetSelect::~PointGetSelect() {
    _destroy();
}

void PointGetSelect::_clear() {
    m_isOutSideTouchClose = true;
    m_backgroundType = 1;
    m_openAnimationType = 1;
    m_closeAnimationType = 1;
}

void PointGetSelect::_destroy() {
    m_point_label.reset();
    m_loading.reset();
}

bool PointGetSelect::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    _setButtonListener(name, node);
    if (target != this || name == nullptr) {
        return false;
    }
    // Matched by its full name and kept in its layout font; its text is a number written later by
    // _updateLabels, not a message key.
    if (std::strcmp(name, "point_label") == 0) {
        auto* label = dynamic_cast<engine::Label*>(node);
        m_point_label.reset(label);
        return label != nullptr;
    }
    if (std::strncmp(name, "label", 5) == 0) {
        engine::Label* label = reward_dialog::useDialogFont(node);
        if (label) {
            // The label's layout text is the key, and the looked-up text replaces it.
            label->setString(reward_dialog::text(label->getString()));
        }
        return label != nullptr;
    }
    return false;
}

void PointGetSelect::onStart() {
    kestro::KRNode::onStart();
    _updateLabels();
    // Asks for the connection as soon as the dialog starts, since both earning buttons need it;
    // they test it again at the tap and show a message if it is still missing.
    if (KRTapjoyManager::s_pInstance && !KRTapjoyManager::s_pInstance->isConnected()) {
        KRTapjoyManager::s_pInstance->connect();
    }
}

void PointGetSelect::_updateLabels() {
    UserDataManager* user = UserDataManager::getInstance();
    UserStatusData* status = user ? user->getUserStatusData() : nullptr;
    if (m_point_label) {
        // Shows 0 when there is no user or status; with 120 points in the status the label reads
        // "120".
        m_point_label->setString(std::to_string(status ? status->getTapjoyPoint() : 0));
    }
}

int PointGetSelect::getBackButtonId() const {
    return kClose;
}

// Each case decides on the lock itself: the video and close cases take it, while a tap refused for
// lack of a connection leaves the dialog usable.
bool PointGetSelect::onTap(kestro::KRButton* button, engine::Touch*) {
    if (isLocked() || button == nullptr) {
        return true;
    }
    engine::RefPtr<PointGetSelect> self(this);
    switch (button->getButtonId()) {
        case kVideo:
            GameManager::playConfirmSE();
            if (!wallConnected()) {
                reward_dialog::showMessage("MS_VIDEO_FAILED");
                break;
            }
            // Locked until the watched video is reported and the points shown.
            setLocked(true);
            m_loading.reset(dynamic_cast<kestro::KRNode*>(reward_dialog::openLoading()));
            KRTapjoyManager::getDelegate()->playVideoAd(
                [self] {
                    // The pointer is still needed to close the loading dialog, so the member is
                    // reset only afterwards.
                    reward_dialog::closeLoading(self->m_loading.get());
                    self->m_loading.reset();
                    self->_requestVideoComplete();
                },
                [self] {
                    reward_dialog::closeLoading(self->m_loading.get());
                    self->m_loading.reset();
                    reward_dialog::showMessage("MS_ANDROID_VIDEO_UNAVAILABLE");
                    // No report follows a video that failed, so the lock is released here instead
                    // of after the status refresh.
                    self->setLocked(false);
                });
            break;
        case kOfferWall:
            GameManager::playConfirmSE();
            if (!wallConnected()) {
                reward_dialog::showMessage("MS_OFFERWALL_FAILED");
                break;
            }
            m_loading.reset(dynamic_cast<kestro::KRNode*>(reward_dialog::openLoading()));
            KRTapjoyManager::getDelegate()->showOfferWall(
                [self] {
                    reward_dialog::closeLoading(self->m_loading.get());
                    self->m_loading.reset();
                    // What the player earned there is brought over at once, not at the next
                    // return to the foreground.
                    if (KRTapjoyManager::s_pInstance) {
                        // The label is rewritten only when the sync succeeds; after a failure it
                        // keeps the earlier figure.
                        KRTapjoyManager::s_pInstance->sync([self] { self->_updateLabels(); }, [] {});
                    }
                },
                [self] {
                    reward_dialog::closeLoading(self->m_loading.get());
                    self->m_loading.reset();
                });
            break;
        case kClose:
            setLocked(true);
            GameManager::playConfirmSE();
            kestro::KRUIManager::s_pInstance->endDialog(this, nullptr);
            break;
        default:
            break;
    }
    return true;
}

// Two requests in a row: the report first, then the status, because the label is filled from the
// status and not from the report's answer. A failed report calls this method again with the dialog
// still locked; a failed refresh unlocks it and leaves the old figure.
void PointGetSelect::_requestVideoComplete() {
    engine::RefPtr<PointGetSelect> self(this);
    ApiManager::s_pInstance->requestTJVideoComplete(
        [self](Json*) {
            ApiManager::s_pInstance->requestUserStatusOnly(
                [self](Json*) {
                    self->_updateLabels();
                    self->setLocked(false);
                },
                [self](Json*) { self->setLocked(false); });
        },
        [self](Json*) { self->_requestVideoComplete(); });
}
