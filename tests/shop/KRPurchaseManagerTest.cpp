// The store purchase flow end to end: the purchase manager on the embedded JVM with the sandbox
// store, the reference server granting on loopback. Every case is judged by what the store
// charged and finished and what the server's ledger granted.
#include "PurchaseFixture.h"

#include "platform/KRPurchase.h"

using kestro_test::Bought;

namespace {

class KRPurchaseManagerTest : public kestro_test::PurchaseTest {};

// ruby.10 grants 10 rubies (the server's product list of the settings).
const char* const kRuby10 = "ruby.10";

}  // namespace

TEST_F(KRPurchaseManagerTest, EachStoreOutcomeEndsAsThePlayerPaidForIt) {
    struct Case {
        const char* outcome;
        bool succeeds;
        int code;           // of the failure
        const char* shown;  // popup message, "" for none
        int charged;        // new purchases at the store
        int granted;        // new receipts on the server
        int unfinished;     // of the new purchases
    };
    const Case cases[] = {
        {"ok", true, 0, "", 1, 1, 0},
        {"cancel", false, 1, "", 0, 0, 0},
        {"fail", false, 6, "MS_PURCHASE_FAILED", 0, 0, 0},
        // Proofs no store signed: the server refuses with its message; the purchase stays open.
        {"forged", false, 0,
         "The purchase could not be confirmed with the store. It stays open and is tried again at the next "
         "start.",
         1, 0, 1},
        // Paid at once, answered late: nothing else happens meanwhile.
        {"slow", true, 0, "", 1, 1, 0},
    };
    launch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome);
        DesktopPlatform::setSetting("KESTRO_SANDBOX_STORE_PURCHASE", c.outcome);
        const int chargedBefore = charged();
        const int unfinishedBefore = unfinished();
        const int receiptsBefore = receipts();
        const long rubiesBefore = rubies();

        std::vector<std::string> shown;
        Bought bought = buy(kRuby10, &shown);
        EXPECT_EQ(bought.successes, c.succeeds ? 1 : 0);
        EXPECT_EQ(bought.failures, c.succeeds ? 0 : 1);
        if (c.succeeds) {
            // The purchase data of the store comes back to the caller.
            engine::JsonPtr data(Json::parse(bought.text));
            ASSERT_TRUE(data);
            EXPECT_EQ(data->getString("productId"), kRuby10);
        } else {
            EXPECT_EQ(bought.code, c.code);
        }
        EXPECT_EQ(shown, (*c.shown ? std::vector<std::string>{c.shown} : std::vector<std::string>{}));
        settle();
        EXPECT_EQ(charged() - chargedBefore, c.charged);
        EXPECT_EQ(receipts() - receiptsBefore, c.granted);
        EXPECT_EQ(rubies() - rubiesBefore, 10L * c.granted);
        EXPECT_EQ(unfinished() - unfinishedBefore, c.unfinished);
        EXPECT_FALSE(purchases()->isPurchasing());
    }
}

// A tap while the store is still at work starts nothing: one payment, one grant.
TEST_F(KRPurchaseManagerTest, TwoQuickTapsMakeOnePurchase) {
    launch();
    for (const char* outcome : {"ok", "slow"}) {
        SCOPED_TRACE(outcome);
        DesktopPlatform::setSetting("KESTRO_SANDBOX_STORE_PURCHASE", outcome);
        const int chargedBefore = charged();
        const long rubiesBefore = rubies();
        Bought first;
        Bought second;
        ASSERT_TRUE(purchases()->buy(kRuby10, boughtInto(first, true), boughtInto(first, false)));
        EXPECT_FALSE(purchases()->buy(kRuby10, boughtInto(second, true), boughtInto(second, false)));
        if (std::string(outcome) == "slow") {
            // Paid, the store's answer on its way: still one purchase under way.
            ASSERT_TRUE(runUntil([&] { return charged() > chargedBefore; }));
            runFor(100);
            EXPECT_FALSE(purchases()->buy("ruby.60", boughtInto(second, true), boughtInto(second, false)));
        }
        awaitAnswer(first, nullptr);
        settle();
        EXPECT_EQ(first.successes, 1);
        EXPECT_FALSE(second.answered());
        EXPECT_EQ(charged() - chargedBefore, 1);
        EXPECT_EQ(rubies() - rubiesBefore, 10);
        EXPECT_EQ(unfinished(), 0);
    }
}

// The server did not answer: the purchase stays open (nothing is finished without a grant) and
// the next launch delivers it, once; a forged one is refused at every launch and never finished.
TEST_F(KRPurchaseManagerTest, WhatTheServerDidNotGrantIsDeliveredAtTheNextLaunchOnce) {
    writeMessages();
    launch();
    const long rubiesBefore = rubies();
    ASSERT_TRUE(m_server.queueFault(R"({"fault":"http","code":503})"));
    std::vector<std::string> shown;
    Bought unanswered = buy(kRuby10, &shown);
    EXPECT_EQ(unanswered.failures, 1);
    EXPECT_EQ(shown, std::vector<std::string>{"No connection."});
    DesktopPlatform::setSetting("KESTRO_SANDBOX_STORE_PURCHASE", "forged");
    buy("ruby.60");
    settle();
    EXPECT_EQ(charged(), 2);
    EXPECT_EQ(unfinished(), 2);
    EXPECT_EQ(receipts(), 0);

    launch();
    EXPECT_TRUE(popups().empty());
    EXPECT_EQ(receipts(), 1);
    EXPECT_EQ(rubies() - rubiesBefore, 10);
    ASSERT_EQ(unfinished(), 1);
    for (const kestro_test::StoreRecord& record : storeRecords()) {
        EXPECT_EQ(record.finished, record.sku == kRuby10) << record.sku;
    }

    launch();
    EXPECT_EQ(receipts(), 1);
    EXPECT_EQ(rubies() - rubiesBefore, 10);
    EXPECT_EQ(unfinished(), 1);
}

// Without the store's details the purchase asks the server for the product list first; the
// details it brings price the products and the purchase goes on. A store that cannot describe
// them ends the purchase with a message instead of asking the server without end.
TEST_F(KRPurchaseManagerTest, BuyingBeforeTheStoreDescribedTheProductsAsksTheServerFirst) {
    DesktopPlatform::setSetting("KESTRO_SANDBOX_STORE_PRICES", "ruby.10=160");
    ASSERT_TRUE(kestro::KRPurchaseManager::create());
    ASSERT_FALSE(purchases()->isProductsReady());
    ASSERT_TRUE(MasterDataManager::getInstance()->getProductList().empty());
    Bought bought = buy(kRuby10);
    EXPECT_EQ(bought.successes, 1);
    EXPECT_TRUE(purchases()->isProductsReady());
    EXPECT_EQ(MasterDataManager::getInstance()->getProduct(kRuby10).price, 160);
    EXPECT_EQ(MasterDataManager::getInstance()->getProduct("ruby.60").price, 120);
    settle();
    EXPECT_EQ(receipts(), 1);
    EXPECT_EQ(unfinished(), 0);

    kestro::KRPurchaseManager::destroy();
    ASSERT_TRUE(kestro::KRPurchaseManager::create());
    DesktopPlatform::setSetting("KESTRO_SANDBOX_STORE_PRODUCTS", "fail");
    std::vector<std::string> shown;
    Bought refused = buy(kRuby10, &shown);
    EXPECT_EQ(refused.failures, 1);
    EXPECT_EQ(refused.code, kestro::KRPurchaseManager::kCodeStoreFailed);
    EXPECT_EQ(shown, std::vector<std::string>{"MS_PURCHASE_FAILED"});
    EXPECT_FALSE(purchases()->isProductsReady());
    EXPECT_EQ(charged(), 1);

    // The server's product list failing ends the purchase as failure(0, "").
    ASSERT_TRUE(m_server.queueFault(R"({"fault":"status2_empty"})"));
    Bought unlisted = buy(kRuby10);
    EXPECT_EQ(unlisted.failures, 1);
    EXPECT_EQ(unlisted.code, 0);
    EXPECT_EQ(unlisted.text, "");
}

TEST_F(KRPurchaseManagerTest, ProductDetailsAreAskedOnlyForProducts) {
    ASSERT_TRUE(kestro::KRPurchaseManager::create());
    int successes = 0;
    int failures = 0;
    purchases()->requestProductsInfo(
        {}, [&](Json*) { ++successes; }, [&] { ++failures; });
    runFor(150);
    EXPECT_EQ(successes + failures, 0);
    EXPECT_FALSE(purchases()->isProductsReady());

    std::string first;
    purchases()->requestProductsInfo(
        {"ruby.60", kRuby10},
        [&](Json* list) {
            ++successes;
            first = list && list->getItem(0) ? list->getItem(0)->getString() : "";
        },
        [&] { ++failures; });
    ASSERT_TRUE(runUntil([&] { return successes == 1; }));
    engine::JsonPtr detail(Json::parse(first));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->getString("productId"), "ruby.60");
    EXPECT_TRUE(purchases()->isProductsReady());
    EXPECT_EQ(failures, 0);
}

// Products consumed after the grant (type 1) are finished; others are granted and left open.
TEST_F(KRPurchaseManagerTest, OnlyProductsOfTypeOneAreFinishedAfterTheGrant) {
    kestro_test::ServerProcess server(true, {"--set", "KESTRO_SERVER_PRODUCTS=ruby.10:9:10:1,pass.5:9:5:2"});
    ASSERT_TRUE(server.running());
    api()->setServerHost(server.url(""));
    api()->oauthRequest();
    ASSERT_TRUE(runUntil([] { return api()->isAuthSuccess(); }));
    launch();
    ASSERT_EQ(MasterDataManager::getInstance()->getProduct("pass.5").productType, 2);
    const long rubiesBefore = balance(server, 0);
    EXPECT_EQ(buy("pass.5").successes, 1);
    EXPECT_EQ(buy(kRuby10).successes, 1);
    settle();
    EXPECT_EQ(balance(server, 0) - rubiesBefore, 15);
    std::vector<kestro_test::StoreRecord> records = storeRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_FALSE(records[0].finished);
    EXPECT_TRUE(records[1].finished);
}

// The Amazon build: purchases confirmed with the receipt form, every granted receipt finished;
// a restore sends the store's receipts and finishes what the server lists. Elsewhere a restore
// does nothing at all.
TEST_F(KRPurchaseManagerTest, TheAmazonBuildConfirmsReceiptsAndRestores) {
    int restored = 0;
    int restoreFailed = 0;
    const auto restore = [&] {
        purchases()->restoreTransaction([&] { ++restored; }, [&] { ++restoreFailed; });
    };
    launch();
    restore();
    runFor(200);
    EXPECT_EQ(restored + restoreFailed, 0);

    DesktopPlatform::setSetting("KESTRO_PLATFORM_CODE", "3");
    launch();
    const long rubiesBefore = rubies();
    Bought bought = buy(kRuby10);
    EXPECT_EQ(bought.successes, 1);
    EXPECT_EQ(bought.text, storeRecords().at(0).data);  // the store's user id
    ASSERT_TRUE(m_server.queueFault(R"({"fault":"http","code":500})"));
    EXPECT_EQ(buy("ruby.60").failures, 1);
    confirmPopupsIfAny();
    settle();
    EXPECT_EQ(receipts(), 1);
    EXPECT_EQ(unfinished(), 1);

    restore();
    ASSERT_TRUE(runUntil([&] { return restored + restoreFailed > 0; }));
    EXPECT_EQ(restored, 1);
    settle();
    EXPECT_EQ(receipts(), 2);
    EXPECT_EQ(rubies() - rubiesBefore, 70);
    EXPECT_EQ(unfinished(), 0);

    DesktopPlatform::setSetting("KESTRO_SANDBOX_STORE_RESTORE", "fail");
    restore();
    ASSERT_TRUE(runUntil([&] { return restoreFailed > 0; }));
    EXPECT_EQ(restored, 1);

    // The server unreachable: the restore fails after the connection message.
    DesktopPlatform::setSetting("KESTRO_SANDBOX_STORE_RESTORE", "ok");
    ASSERT_TRUE(m_server.queueFault(R"({"fault":"http","code":502})"));
    restore();
    ASSERT_TRUE(runUntil([&] { return restoreFailed > 1 || !popups().empty(); }));
    confirmPopupsIfAny();
    ASSERT_TRUE(runUntil([&] { return restoreFailed > 1; }));
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(receipts(), 2);
}

// An update listener from its first creation on, however often the title screen creates it, and
// none once it is gone: frames after that never reach it.
TEST_F(KRPurchaseManagerTest, TheManagerLeavesTheUpdateListenersWhenItGoes) {
    ASSERT_TRUE(kestro::KRPurchaseManager::create());
    EXPECT_GE(purchases()->getListenerId(), 0);
    ASSERT_TRUE(kestro::KRPurchaseManager::create());
    step(2);
    kestro::KRPurchaseManager::destroy();
    step(2);
}
