/*
 * Tells the player about received rubies and keeps the count current while the notice is open.
 * Binding finds the two labels, onStart translates the title and draws the first count, and update
 * redraws it on a countdown until the close button ends the dialog.
 */
#include "shop/GetRubyUI.h"

#include <cstring>
#include <string>

#include "data/UserDataManager.h"
#include "data/UserStatusData.h"
#include "engine/text/Label.h"
#include "framework/KRUIManager.h"
#include "shop/ShopSupport_internal.h"
#include "story/GameManager.h"

namespace {
constexpr const char* kFontFile = "fonts/Migu-1C-Bold.ttf";
constexpr int kCloseId = 1;
}  // namespace

GetRubyUI* GetRubyUI::create() {
    return kestro::createLayoutNode<GetRubyUI>();
}

GetRubyUI::GetRubyUI() {
    _clear();
}

GetRubyUI::~GetRubyUI() {
    _destroy();
}

void GetRubyUI::_clear() {
    m_isOutSideTouchClose = false;
    m_backgroundType = 1;
    m_openAnimationType = 1;
    m_closeAnimationType = 1;
    m_countdown = kRefreshSeconds;
}

void GetRubyUI::_destroy() {
    m_title = nullptr;
    m_rubyNum = nullptr;
}

// A node of the right name but the wrong type leaves the label null and is reported as unclaimed;
// later uses check for null.
bool GetRubyUI::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    _setButtonListener(name, node);
    if (target != this || name == nullptr) {
        return false;
    }
    if (std::strcmp(name, "title") == 0) {
        m_title.reset(dynamic_cast<engine::Label*>(node));
        return m_title != nullptr;
    }
    if (std::strcmp(name, "ruby_num") == 0) {
        m_rubyNum.reset(dynamic_cast<engine::Label*>(node));
        return m_rubyNum != nullptr;
    }
    return false;
}

void GetRubyUI::onStart() {
    if (m_title) {
        // The double cast cuts the layout's font size to whole points, so 24.5 becomes 24.
        m_title->setTTFConfig(
            {kFontFile, static_cast<float>(static_cast<int>(m_title->getSystemFontSize()))});
        m_title->setString(shop_support::message(m_title->getString()));
    }
    _refreshRubies();
}

void GetRubyUI::update(float dt) {
    m_countdown -= dt;
    if (m_countdown < 0.0f) {
        _refreshRubies();
        // Restarts from the full interval and drops any overshoot. With frames of 0.125 s the
        // countdown runs 0.3, 0.175, 0.05, -0.075, so every third frame refreshes.
        m_countdown = kRefreshSeconds;
    }
}

void GetRubyUI::_refreshRubies() {
    const UserDataManager* users = UserDataManager::getInstance();
    const UserStatusData* status = users != nullptr ? users->getUserStatusData() : nullptr;
    if (m_rubyNum) {
        m_rubyNum->setString(std::to_string(status != nullptr ? status->getRubyNum() : 0));
    }
}

int GetRubyUI::getBackButtonId() const {
    return kCloseId;
}

bool GetRubyUI::onTap(kestro::KRButton* button, engine::Touch*) {
    if (isLocked() || button == nullptr || button->getButtonId() != kCloseId) {
        return true;
    }
    // Never unlocked again, so a second tap cannot end the dialog twice.
    setLocked(true);
    GameManager::playConfirmSE();
    kestro::KRUIManager::s_pInstance->endDialog(this, nullptr);
    return true;
}
