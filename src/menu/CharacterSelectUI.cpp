/*
 * Lets the player pick a hero, whose button id becomes the current episode, or buy the product
 * whose SKU a button carries. Navigation takes effect at once without locking, while a purchase
 * locks the screen and shows a busy overlay until the store answers. The lock then outlasts the
 * overlay, since the user status is fetched before taps are accepted again.
 */
#include "menu/CharacterSelectUI.h"

#include "menu/MenuSupport_internal.h"
#include "net/ApiManager.h"
#include "shop/KRPurchaseManager.h"
#include "story/GameManager.h"

CharacterSelectUI* CharacterSelectUI::create() {
    return kestro::createLayoutNode<CharacterSelectUI>();
}

CharacterSelectUI::CharacterSelectUI() {
    _clear();
}

void CharacterSelectUI::_clear() {
    m_isOutSideTouchClose = false;
    m_backgroundType = 0;
    m_openAnimationType = 0;
    m_closeAnimationType = 0;
}

bool CharacterSelectUI::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    _setButtonListener(name, node);
    return target == this && menu_support::isButtonName(name);
}

bool CharacterSelectUI::onTap(kestro::KRButton* button, engine::Touch*) {
    if (isLocked()) {
        return true;
    }
    const int id = button->getButtonId();
    if (id == kBack) {
        GameManager::playCancelSE();
        menu_support::replaceGameNode("mainmenu.ccbi");
    } else if (id >= kFirstHero && id <= kLastHero) {
        GameManager::playConfirmSE();
        if (GameManager* game = GameManager::getInstance()) {
            // Must happen before the node is replaced: the detail page takes its episode from
            // GameManager when it starts, not from an argument.
            game->setEpisodeId(id);
        }
        menu_support::replaceGameNode("character_explanation.ccbi");
    } else if (id == kBuy) {
        _buy(button->getSku());
    }
    return true;
}

void CharacterSelectUI::_buy(const std::string& sku) {
    setLocked(true);
    GameManager::playConfirmSE();
    kestro::KRPurchaseManager* store = kestro::KRPurchaseManager::getInstance();
    engine::RefPtr<CharacterSelectUI> self(this);
    // Opened before buy is called so that both store callbacks can capture it. Each outcome has to
    // close it: success, failure and a purchase that never started.
    engine::RefPtr<kestro::KRNode> overlay = menu_support::openBusyOverlay();
    const bool started =
        store != nullptr && store->buy(
                                sku,
                                [self, overlay](int, const char*) {
                                    menu_support::closeBusyOverlay(overlay);
                                    ApiManager* api = ApiManager::getInstance();
                                    if (api == nullptr) {
                                        self->setLocked(false);
                                        return;
                                    }
                                    // The completion popup waits for this answer, so if the status
                                    // request fails the screen just unlocks without it.
                                    api->requestUserStatus(
                                        [self](Json*) {
                                            // Unlocking comes here because the popup gets no
                                            // callback that could do it later.
                                            self->setLocked(false);
                                            menu_support::openOneButtonPopup("MS_BUY_COMPLETE", nullptr);
                                        },
                                        [self](Json*) { self->setLocked(false); });
                                },
                                [self, overlay](int, const char*) {
                                    menu_support::closeBusyOverlay(overlay);
                                    self->setLocked(false);
                                });
    if (!started) {
        // Another purchase is under way (or there is no store): this tap starts nothing.
        menu_support::closeBusyOverlay(overlay);
        setLocked(false);
    }
}
