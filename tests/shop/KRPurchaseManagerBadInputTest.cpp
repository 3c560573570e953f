// What a broken store can say, through the activity's native entry points: answers that are not
// JSON, products the server does not sell, prices out of range, thousands of pending entries.
// The player gets a message, nothing crashes, no currency is granted or lost: what was paid is
// granted once, at the latest at the next launch.
#include "PurchaseFixture.h"

#include "engine/base/Config.h"
#include "engine/base/Log.h"
#include "tests/platform/ActivityNatives.h"
#include "tests/server/SandboxSigner.h"

#include <fstream>

using kestro_test::Bought;
using kestro_test::callActivityNative;

namespace {

class KRPurchaseManagerBadInputTest : public kestro_test::PurchaseTest {};

const char* const kPurchaseSuccess = "requestPurchaseSuccess";
const char* const kTwoStrings = "(ILjava/lang/String;Ljava/lang/String;)V";
const char* const kOneString = "(ILjava/lang/String;)V";

}  // namespace

// The store's purchase answer cannot be used: the purchase is not confirmed now, the player is
// told, and the payment (the sandbox charged it) arrives with the next launch, once.
TEST_F(KRPurchaseManagerBadInputTest, APurchaseAnswerThatCannotBeReadIsDeliveredAtTheNextLaunch) {
    struct Case {
        const char* name;
        std::string signature;
        std::string data;
        const char* shown;
    };
    const std::string unsignedData = R"({"productId":"ruby.10","purchaseToken":"x.y","purchaseState":0})";
    const Case cases[] = {
        {"not JSON", "c2ln", "<html>502</html>", "MS_PURCHASE_UNCONFIRMED"},
        {"an array", "c2ln", "[1,2]", "MS_PURCHASE_UNCONFIRMED"},
        {"no token", "c2ln", R"({"productId":"ruby.10","purchaseToken":7})", "MS_PURCHASE_UNCONFIRMED"},
        {"huge", "c2ln", "{\"purchaseToken\":\"" + std::string(1 << 20, 'a') + "\"}",
         "MS_PURCHASE_UNCONFIRMED"},
        {"empty", "", "", "MS_PURCHASE_UNCONFIRMED"},
        // Readable but not signed by the store: the server's refusal.
        {"unsigned", "", unsignedData,
         "The purchase could not be confirmed with the store. It stays open and is tried again at the next "
         "start."},
    };
    launch();
    const long rubiesBefore = rubies();
    DesktopPlatform::setSetting("KESTRO_SANDBOX_STORE_PURCHASE", "slow");
    DesktopPlatform::setSetting("KESTRO_SANDBOX_STORE_SLOW_MS", "300");
    int paid = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bought bought;
        ASSERT_TRUE(purchases()->buy("ruby.10", boughtInto(bought, true), boughtInto(bought, false)));
        ASSERT_TRUE(runUntil([&] { return charged() > paid; }));
        ++paid;
        // The broken answer comes first; the store's own comes later and finds nobody waiting.
        callActivityNative(kPurchaseSuccess, kTwoStrings, 0, {c.signature.c_str(), c.data.c_str()});
        std::vector<std::string> shown;
        awaitAnswer(bought, &shown);
        EXPECT_EQ(bought.failures, 1);
        EXPECT_EQ(shown, std::vector<std::string>{c.shown});
        runFor(400);
        EXPECT_EQ(bought.successes + bought.failures, 1);
        EXPECT_TRUE(popups().empty());
    }
    EXPECT_EQ(receipts(), 0);
    EXPECT_EQ(unfinished(), paid);

    launch();
    EXPECT_EQ(receipts(), paid);
    EXPECT_EQ(rubies() - rubiesBefore, 10L * paid);
    EXPECT_EQ(unfinished(), 0);
}

// Product details the store cannot have meant: a list that is not one fails like the store;
// products without a usable price, or that the server does not sell, are not sold at all.
TEST_F(KRPurchaseManagerBadInputTest, ProductsTheStoreOrTheServerCannotSellAreNotCharged) {
    ASSERT_TRUE(kestro::KRPurchaseManager::create());
    int described = 0;
    int failed = 0;
    for (const char* list : {"<html>", "{\"productId\":\"ruby.10\"}", "", "[", "null"}) {
        SCOPED_TRACE(list);
        purchases()->requestProductsInfo(
            {"ruby.10"}, [&](Json*) { ++described; }, [&] { ++failed; });
        callActivityNative("requestProductsSuccess", kOneString, 0, {list});
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(described, 0);
        EXPECT_FALSE(purchases()->isProductsReady());
        ASSERT_TRUE(runUntil([&] { return described == 1; }));  // the sandbox's own answer
        described = 0;
        failed = 0;
        kestro::KRPurchaseManager::destroy();
        ASSERT_TRUE(kestro::KRPurchaseManager::create());
    }

    // Prices below or at zero, beyond any price, or missing; a detail that is no JSON.
    DesktopPlatform::setSetting("KESTRO_SANDBOX_STORE_PRICES",
                                "ruby.10=-120;ruby.60=5000000000000;ruby.130=0");
    launch();
    MasterDataManager* master = MasterDataManager::getInstance();
    for (const char* productId : {"ruby.10", "ruby.60", "ruby.130"}) {
        EXPECT_EQ(master->getProduct(productId).price, 0) << productId;
        EXPECT_EQ(master->getProduct(productId).storeDetail, "") << productId;
    }
    EXPECT_EQ(master->getProduct("ticket.3").price, 120);
    const long ticketsBefore = balance(m_server, 2);
    for (const char* productId : {"ruby.10", "ruby.60", "ruby.130", "ruby.9999", ""}) {
        SCOPED_TRACE(productId);
        std::vector<std::string> shown;
        Bought bought = buy(productId, &shown);
        EXPECT_EQ(bought.failures, 1);
        EXPECT_EQ(bought.code, kestro::KRPurchaseManager::kCodeUnavailable);
        EXPECT_EQ(shown, std::vector<std::string>{"MS_PURCHASE_UNAVAILABLE"});
    }
    EXPECT_EQ(charged(), 0);
    EXPECT_EQ(buy("ticket.3").successes, 1);
    EXPECT_EQ(balance(m_server, 2) - ticketsBefore, 3);

    // A detail list of garbage elements describes nothing.
    kestro::KRPurchaseManager::destroy();
    ASSERT_TRUE(kestro::KRPurchaseManager::create());
    master->responseShopData(engine::JsonPtr(Json::parse(R"([{"product_id":"ticket.3","asset_id":1,
        "asset_num":3,"product_type":1}])"))
                                 .get());
    callActivityNative(
        "requestProductsSuccess", kOneString, 0,
        {R"([1,null,{},"{\"productId\":\"ticket.3\",\"price_amount_micros\":\"NaN\"}",[[]]])"});
    EXPECT_TRUE(purchases()->isProductsReady());
    EXPECT_EQ(master->getProduct("ticket.3").storeDetail, "");
    std::vector<std::string> shown;
    EXPECT_EQ(buy("ticket.3", &shown).code, kestro::KRPurchaseManager::kCodeUnavailable);
    EXPECT_EQ(shown, std::vector<std::string>{"MS_PURCHASE_UNAVAILABLE"});
    EXPECT_EQ(charged(), 1);
}

// Thousands of pending entries, most of them junk: every paid one is granted once and finished,
// the junk stays untouched in the store, and the server is never sent a list it would refuse.
TEST_F(KRPurchaseManagerBadInputTest, ThousandsOfPendingEntriesAreDeliveredInListsTheServerTakes) {
    kestro_test::SandboxSigner signer;
    ASSERT_TRUE(signer.valid());
    const std::string package = engine::Config::getInstance().get("KESTRO_PACKAGE_NAME");
    launch();
    const long rubiesBefore = rubies();
    const int entries = 2500;
    int valid = 0;
    {
        std::ofstream store(m_dir.path() + "sandbox_store.txt", std::ios::binary);
        for (int i = 0; i < entries; ++i) {
            std::string token;
            if (i % 97 == 5) {
                token = signer.purchaseToken(package, "ruby.10", "nonce" + std::to_string(i));
                ++valid;
            } else if (i % 500 == 7) {
                token = std::string(20000, 't');  // longer than any proof
            } else {
                token = "junk" + std::to_string(i) + ".c2ln";
            }
            store << token << "\truby.10\t{}\tc2ln\t0\n";
        }
    }
    launch();
    EXPECT_TRUE(popups().empty());
    EXPECT_EQ(receipts(), valid);
    EXPECT_EQ(rubies() - rubiesBefore, 10L * valid);
    EXPECT_EQ(unfinished(), entries - valid);

    launch();
    EXPECT_EQ(receipts(), valid);
    EXPECT_EQ(rubies() - rubiesBefore, 10L * valid);
    EXPECT_EQ(unfinished(), entries - valid);
}

// Pending lists that are not lists: nothing is sent, nothing is finished.
TEST_F(KRPurchaseManagerBadInputTest, APendingListThatIsNotAListSendsNothing) {
    for (const char* list : {"<html>", "{\"sku\":\"ruby.10\"}", "[{\"sku\":", "\"[]\""}) {
        SCOPED_TRACE(list);
        engine::LogCapture log;
        kestro::KRPurchaseManager::destroy();
        ASSERT_TRUE(kestro::KRPurchaseManager::create());
        callActivityNative("requestRetryTransactionWithLaunchSuccess", kTwoStrings, 0, {list, ""});
        EXPECT_FALSE(purchases()->isRedelivering());
        EXPECT_TRUE(log.contains("not a JSON array")) << log.text();
        settle();
        EXPECT_TRUE(popups().empty());
    }
    EXPECT_EQ(receipts(), 0);
}
