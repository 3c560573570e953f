/*
 * Adds a live countdown label and a third button to the shared shop notice, which is built here
 * for the ticket tab. Registration binds the label, update rewrites it from the user data, and
 * taps passed to _onOtherTap can swap the notice for the ticket menu.
 */
#include "shop/NotEnoughTicket.h"

#include <cstring>

#include "data/UserDataManager.h"
#include "engine/text/Label.h"
#include "framework/KRUIManager.h"
#include "shop/ShopContent.h"
#include "shop/ShopSupport_internal.h"
#include "story/GameManager.h"

namespace {

constexpr int kTicketMenuButton = 3;

}  // namespace

NotEnoughTicket* NotEnoughTicket::create() {
    return kestro::createLayoutNode<NotEnoughTicket>();
}

NotEnoughTicket::NotEnoughTicket() : ShopNotice(ShopContent::kTabTicket) {}

NotEnoughTicket::~NotEnoughTicket() {
    m_remaining_time.reset();
}

bool NotEnoughTicket::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    // Takes this one name for itself; other names and other targets go on to the base class.
    if (target == this && name != nullptr && std::strcmp(name, "remaining_time") == 0) {
        return shop_support::bindMember(m_remaining_time, node);
    }
    return ShopNotice::onRegisterVariable(target, name, node);
}

void NotEnoughTicket::update(float) {
    // Without user data the label keeps its last text.
    if (const UserDataManager* user = UserDataManager::getInstance()) {
        shop_support::writeText(m_remaining_time.get(), user->getRemainingTimeText());
    }
}

void NotEnoughTicket::_onOtherTap(int buttonId) {
    if (buttonId != kTicketMenuButton || kestro::KRUIManager::s_pInstance == nullptr) {
        return;
    }
    // Locked only after the checks, so an ignored button leaves the notice usable.
    setLocked(true);
    GameManager::playConfirmSE();
    kestro::KRUIManager::s_pInstance->replaceDialog(this, shop_support::kTicketMenuLayout);
}
