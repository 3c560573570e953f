/*
 * Handles the layout labels and the two standard buttons of a notice that leads to the shop.
 * Labels are translated as the layout registers them, and a tap locks the notice before it closes,
 * so a second tap cannot open the shop again.
 */
#include "shop/ShopNotice.h"

#include <cstring>

#include "engine/text/Label.h"
#include "shop/ShopSupport_internal.h"
#include "story/GameManager.h"

namespace {

enum ButtonId { kShop = 1, kClose = 2 };

}  // namespace

ShopNotice::ShopNotice(int shopTab) : m_shopTab(shopTab) {}

ShopNotice::~ShopNotice() {
    m_title.reset();
}

bool ShopNotice::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    _setButtonListener(name, node);
    if (target != this || name == nullptr || !shop_support::translateMember(name, node, "title")) {
        return false;
    }
    // Other names that begin with "title" are translated too, but only this exact one is held.
    if (std::strcmp(name, "title") == 0) {
        shop_support::bindMember(m_title, node);
    }
    return true;
}

int ShopNotice::getBackButtonId() const {
    return kClose;
}

bool ShopNotice::onTap(kestro::KRButton* button, engine::Touch*) {
    if (isLocked()) {
        return true;
    }
    switch (button->getButtonId()) {
        case kShop:
            setLocked(true);
            GameManager::playConfirmSE();
            shop_support::openShop(m_shopTab, nullptr);
            shop_support::closeDialog(this);
            break;
        case kClose:
            setLocked(true);
            GameManager::playCancelSE();
            shop_support::closeDialog(this);
            break;
        default:
            // The notice is still unlocked here, so an override that closes it has to lock it
            // itself.
            _onOtherTap(button->getButtonId());
            break;
    }
    return true;
}

void ShopNotice::_onOtherTap(int) {}
