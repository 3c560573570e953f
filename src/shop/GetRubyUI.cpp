#include "shop/GetRubyUI.h"

#include <cstring>

#include "engine/text/Label.h"
#include "shop/ShopSupport_internal.h"
#include "story/GameManager.h"

namespace {

constexpr int kCloseButton = 1;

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
    m_labelCountdown = shop_support::RefreshTimer();
}

void GetRubyUI::_destroy() {
    m_title.reset();
    m_ruby_num.reset();
}

bool GetRubyUI::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    _setButtonListener(name, node);
    if (target != this || name == nullptr) {
        return false;
    }
    if (std::strcmp(name, "ruby_num") == 0) {
        return shop_support::bindMember(m_ruby_num, node);
    }
    if (!shop_support::translateMember(name, node, "title")) {
        return false;
    }
    if (std::strcmp(name, "title") == 0) {
        shop_support::bindMember(m_title, node);
    }
    return true;
}

void GetRubyUI::onStart() {
    _updateLabels();
}

void GetRubyUI::update(float dt) {
    if (m_labelCountdown.tick(dt)) {
        _updateLabels();
    }
}

void GetRubyUI::_updateLabels() {
    shop_support::writeNumber(m_ruby_num.get(), shop_support::rubies());
}

bool GetRubyUI::onTap(kestro::KRButton* button, engine::Touch*) {
    if (isLocked() || button->getButtonId() != kCloseButton) {
        return true;
    }
    setLocked(true);
    GameManager::playConfirmSE();
    shop_support::closeDialog(this);
    return true;
}
