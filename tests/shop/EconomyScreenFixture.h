// Test support for the shop screens and the ticket dialogs: the game's managers, the reference
// server on loopback, the screen stack on headless GL and the embedded JVM with the sandbox store
// (the purchase fixture), the offer-wall and advertising sandboxes with the point sync and the
// application delegate, the game's own layouts and messages from the build, the server's story
// content as the game's "main.db", and the player logged in. Screens are driven by taps through
// the real touch dispatcher; purchases run through the real purchase flow once `useSandboxStore`
// has started it, the offer wall once `connectWall` has connected it.
#pragma once

#include "app/GameApplication.h"
#include "app/Loading.h"
#include "data/MasterDataManager.h"
#include "engine/base/Config.h"
#include "engine/base/Log.h"
#include "engine/render/Image.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/text/Label.h"
#include "framework/KRButton.h"
#include "framework/KRUIManager.h"
#include "shop/AdManager.h"
#include "shop/DesktopOfferWall.h"
#include "shop/KRTapjoyManager.h"
#include "tests/engine/RenderTestSupport.h"
#include "tests/shop/PurchaseFixture.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestro_test {

class EconomyScreenTest : public PurchaseTest {
protected:
    void SetUp() override {
        // The server's stories are the game's too, so that pages spent on exist on both sides.
        ASSERT_TRUE(writeContentFixture(m_dir.path() + "main.db"));
        std::filesystem::copy_file(std::string(KESTRO_BINARY_DIR) + "/resources/tmp/i18n.db",
                                   m_dir.path() + "i18n.db");
        PurchaseTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        for (const char* layout :
             {"shop.ccbi", "shop_item.ccbi", "shop_content.ccbi", "loading.ccbi", "consume_ruby.ccbi",
              "game/consume_ticket.ccbi", "game/not_enough_ruby.ccbi", "game/not_enough_ticket.ccbi",
              "game/ticket_menu.ccbi", "game/exchange.ccbi", "point_get_select.ccbi"}) {
            kestro::KRResourceManager::s_pInstance->loadCcbi(layout, 1);
        }
        MasterDataManager::getInstance()->loadMasterData();
        for (const char* key : {"KESTRO_SANDBOX_OFFERWALL_CONNECT", "KESTRO_SANDBOX_OFFERWALL_CONTENT",
                                "KESTRO_SANDBOX_OFFERWALL_BALANCE", "KESTRO_SANDBOX_OFFERWALL_SPEND"}) {
            setSandbox(key, "ok");
        }
        setSandbox("KESTRO_SANDBOX_OFFERWALL_EARN", "30");
        setSandbox("KESTRO_SANDBOX_DELAY_MS", "0");
        for (const char* key : {"KESTRO_SANDBOX_INTERSTITIAL", "KESTRO_SANDBOX_VIDEO"}) {
            DesktopPlatform::setSetting(key, "ok");
        }
        DesktopPlatform::setSetting("KESTRO_SANDBOX_REMOTE_CONFIG", "interstitial_interval=300");
        wall()->reset();
        m_application = std::make_unique<GameApplication>();
        ASSERT_TRUE(AdManager::create());
        ASSERT_TRUE(KRTapjoyManager::create());
        Heard& login = listen();
        api()->requestLogin(successInto(login), failureInto(login));
        ASSERT_TRUE(waitAnswered(login));
        ASSERT_EQ(login.successes, 1);
    }

    void TearDown() override {
        KRTapjoyManager::destroy();
        AdManager::destroy();
        m_application.reset();
        wall()->reset();
        PurchaseTest::TearDown();
        for (auto it = m_restore.rbegin(); it != m_restore.rend(); ++it) {
            engine::Config::getInstance().set(it->first, it->second);
        }
    }

    static DesktopOfferWall* wall() { return static_cast<DesktopOfferWall*>(KROfferWallSdk::getInstance()); }

    // The offer wall's sandbox settings (read by the native side, engine::Config), put back after
    // the test.
    void setSandbox(const std::string& key, const std::string& value) {
        m_restore.emplace_back(key, engine::Config::getInstance().get(key, ""));
        engine::Config::getInstance().set(key, value);
    }

    // Connects the offer wall and lets the sync its connection starts end, confirming what it
    // announces.
    void connectWall() {
        m_application->connectTapjoy();
        ASSERT_TRUE(runUntil([] { return wall()->isConnected(); }));
        ASSERT_TRUE(runUntil([] {
            confirmPopupsIfAny();
            return KRTapjoyManager::getInstance()->getSyncStep() == 0;
        }));
        step(2);
        confirmPopupsIfAny();
    }

    // When the last interstitial showed (seconds since 1970; 0: never).
    static double lastInterstitial() {
        return engine::KeyValueStore::getInstance()->getDoubleForKey(AdManager::kLastShownKey, 0.0);
    }

    // The store's answer to the product-detail query: every product priced, in yen.
    static void describeProducts(int price = 120) {
        std::vector<std::string> details;
        for (const MasterDataManager::Product& product : MasterDataManager::getInstance()->getProductList()) {
            details.push_back("{\"productId\":\"" + product.productId + "\",\"price_amount_micros\":" +
                              std::to_string(price) + "000000,\"price_currency_code\":\"JPY\"}");
        }
        MasterDataManager::getInstance()->applyProductDetails(details, "2");
    }

    // Starts the purchase flow with the sandbox store answering purchases with `outcome` ("ok",
    // "forged", "fail", "cancel", ...), and waits until the store has described the products.
    void useSandboxStore(const char* outcome = "ok") {
        DesktopPlatform::setSetting("KESTRO_SANDBOX_STORE_PURCHASE", outcome);
        launch();
    }

    // Earns points on the offer wall, as its synchronisation reports them to the server, and
    // refreshes the status.
    void earnPoints(int points) {
        Heard& claim = listen();
        api()->requestTJGetPoint(points, successInto(claim), failureInto(claim));
        ASSERT_TRUE(waitAnswered(claim));
        ASSERT_EQ(claim.successes, 1);
        refreshStatus();
    }

    void refreshStatus() {
        Heard& heard = listen();
        api()->requestUserStatus(successInto(heard), failureInto(heard));
        ASSERT_TRUE(waitAnswered(heard));
    }

    // The topmost dialog of the class, or null.
    template <class T>
    static T* topDialog() {
        T* found = nullptr;
        for (engine::Node* child : kestro::KRUIManager::s_pInstance->getDialogLayer()->getChildren()) {
            if (auto* dialog = dynamic_cast<T*>(child); dialog != nullptr) {
                found = dialog;
            }
        }
        return found;
    }

    // Opens the layout as a dialog and lets its opening animation finish.
    template <class T>
    static T* openDialog(const char* layout) {
        auto* dialog = dynamic_cast<T*>(kestro::KRUIManager::s_pInstance->beginDialog(layout));
        step(40);
        return dialog;
    }

    // The button of the id inside `root` (the first in drawing order), or null.
    static kestro::KRButton* findButton(engine::Node* root, int id) {
        for (engine::Node* child : root->getChildren()) {
            auto* button = dynamic_cast<kestro::KRButton*>(child);
            if (button != nullptr && button->getButtonId() == id) {
                return button;
            }
            if (kestro::KRButton* inner = findButton(child, id)) {
                return inner;
            }
        }
        return nullptr;
    }

    // Where on screen the centre of `node` is.
    static engine::Vec2 centreOf(const engine::Node* node) {
        const engine::Size& size = node->getContentSize();
        return node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
    }

    // Taps the button of the id inside `root` where it is on screen; false without one.
    static bool tapButton(engine::Node* root, int id) {
        kestro::KRButton* button = findButton(root, id);
        if (button == nullptr) {
            ADD_FAILURE() << "no button " << id;
            return false;
        }
        tap(centreOf(button));
        return true;
    }

    // Every label text under `root`, in drawing order.
    static std::vector<std::string> textsOf(engine::Node* root) {
        std::vector<std::string> texts;
        for (engine::Node* child : root->getChildren()) {
            if (auto* label = dynamic_cast<engine::Label*>(child)) {
                texts.push_back(label->getString());
            }
            for (const std::string& inner : textsOf(child)) {
                texts.push_back(inner);
            }
        }
        return texts;
    }
    static bool showsText(engine::Node* root, const std::string& text) {
        for (const std::string& shown : textsOf(root)) {
            if (shown == text) {
                return true;
            }
        }
        return false;
    }

    // The message of a key, which must have one.
    static std::string text(const char* key) {
        const std::string shown = MasterDataManager::getInstance()->i18n(key);
        EXPECT_NE(shown, key) << key << " has no message";
        return shown;
    }
    // The text of the topmost popup ("" without one).
    static std::string shownPopup() { return popups().empty() ? "" : popups().back().message; }
    // Waits for a popup and confirms it; its text.
    static std::string confirmNextPopup() {
        EXPECT_TRUE(runUntil([] { return !popups().empty(); }));
        const std::string shown = shownPopup();
        confirmPopup();
        return shown;
    }

    std::unique_ptr<GameApplication> m_application;

private:
    std::vector<std::pair<std::string, std::string>> m_restore;
};

}  // namespace kestro_test
