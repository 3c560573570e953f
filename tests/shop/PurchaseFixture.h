// Test support for the store purchase flow: the game's managers, the screen stack with the
// message popup and the embedded JVM with the sandbox store (tests/net/ApiFixture.h), the
// purchase manager created as the title screen creates it, and the two judges of money: the
// sandbox store's own record of what it charged and finished, and the reference server's ledger
// of what it granted.
#pragma once

#include "tests/net/ApiFixture.h"

#include "platform/KRDeviceInfo.h"
#include "shop/KRPurchaseManager.h"

#include <string>
#include <vector>

namespace kestro_test {

// What a caller of buy heard.
struct Bought {
    int successes = 0;
    int failures = 0;
    int code = 0;
    std::string text;
    bool answered() const { return successes + failures > 0; }
};

inline kestro::KRPurchaseManager::PurchaseCallback boughtInto(Bought& bought, bool success) {
    return [&bought, success](int code, const char* text) {
        ++(success ? bought.successes : bought.failures);
        bought.code = code;
        bought.text = text ? text : "";
    };
}

// One purchase as the sandbox store keeps it ("sandbox_store.txt": token, product, purchase data
// or user id, signature, finished; tab-separated).
struct StoreRecord {
    std::string token;
    std::string sku;
    std::string data;
    std::string signature;
    bool finished = false;
};

class PurchaseTest : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        for (const char* key : {"KESTRO_SANDBOX_STORE_PRODUCTS", "KESTRO_SANDBOX_STORE_PURCHASE",
                                "KESTRO_SANDBOX_STORE_RETRY", "KESTRO_SANDBOX_STORE_RESTORE"}) {
            DesktopPlatform::setSetting(key, "ok");
        }
        DesktopPlatform::setSetting("KESTRO_PLATFORM_CODE", "1");
        DesktopPlatform::setSetting("KESTRO_SANDBOX_DELAY_MS", "0");
        DesktopPlatform::setSetting("KESTRO_SANDBOX_STORE_SLOW_MS", "600");
        DesktopPlatform::setSetting("KESTRO_SANDBOX_STORE_FINISH_DELAY_MS", "0");
        DesktopPlatform::setSetting("KESTRO_SANDBOX_STORE_PRICES", "");
        authenticate();
    }

    void TearDown() override {
        kestro::KRPurchaseManager::destroy();
        ApiTest::TearDown();
    }

    static kestro::KRPurchaseManager* purchases() { return kestro::KRPurchaseManager::getInstance(); }

    // A launch: the purchase manager as the title screen creates it (re-delivering what the store
    // holds unfinished), then the shop products as the login brings them. Waits until the store
    // described them and the re-delivery is over.
    void launch() {
        kestro::KRPurchaseManager::destroy();
        ASSERT_TRUE(kestro::KRPurchaseManager::create());
        Heard& products = listen();
        api()->requestShopProducts(successInto(products), failureInto(products));
        ASSERT_TRUE(runUntil([&] { return products.answered(); }));
        ASSERT_EQ(products.successes, 1);
        ASSERT_TRUE(runUntil([] { return purchases()->isProductsReady(); }));
        settle();
    }

    // Lets the store and the server answer whatever is under way.
    static void settle() {
        const auto quiet = [] { return !purchases() || !purchases()->isRedelivering(); };
        runUntil(quiet);
        runFor(100);
        runUntil(quiet);
    }
    static void runFor(int milliseconds) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        runUntil([until] { return std::chrono::steady_clock::now() >= until; });
    }

    // Buys and waits for the answer, confirming every popup on the way; `shown` gets their
    // messages in order.
    Bought buy(const std::string& productId, std::vector<std::string>* shown = nullptr) {
        Bought bought;
        EXPECT_TRUE(purchases()->buy(productId, boughtInto(bought, true), boughtInto(bought, false)));
        awaitAnswer(bought, shown);
        return bought;
    }
    static void awaitAnswer(const Bought& bought, std::vector<std::string>* shown) {
        for (int round = 0; round < 5 && !bought.answered(); ++round) {
            EXPECT_TRUE(runUntil([&bought] { return bought.answered() || !popups().empty(); }));
            for (const ShownPopup& popup : popups()) {
                if (shown) {
                    shown->push_back(popup.message);
                }
            }
            confirmPopupsIfAny();
        }
        EXPECT_TRUE(bought.answered());
    }

    std::vector<StoreRecord> storeRecords() const {
        std::vector<StoreRecord> records;
        std::stringstream lines(readWritableFile("sandbox_store.txt"));
        std::string line;
        while (std::getline(lines, line)) {
            std::vector<std::string> fields;
            size_t start = 0;
            for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
                fields.push_back(line.substr(start, tab - start));
                start = tab + 1;
            }
            fields.push_back(line.substr(start));
            if (fields.size() == 5) {
                records.push_back({fields[0], fields[1], fields[2], fields[3], fields[4] == "1"});
            }
        }
        return records;
    }
    int charged() const { return static_cast<int>(storeRecords().size()); }
    int unfinished() const {
        int count = 0;
        for (const StoreRecord& record : storeRecords()) {
            count += record.finished ? 0 : 1;
        }
        return count;
    }

    // The server's ledger: receipts granted (all players) and this player's balances.
    int receipts() const {
        engine::JsonPtr state(Json::parse(m_server.state()));
        return state ? state->getInt("receipts", -1) : -1;
    }
    static long balance(const ServerProcess& server, int index) {
        HttpResult answer = httpGet(server.url("/control/account?id=" + KRDeviceInfo::getUUID()));
        engine::JsonPtr account(Json::parse(answer.body));
        const Json* balances = account ? account->getMember("balances") : nullptr;
        const Json* value = balances ? balances->getItem(index) : nullptr;
        return value ? static_cast<long>(value->getDouble()) : -1;
    }
    long rubies() const { return balance(m_server, 0); }
};

}  // namespace kestro_test
