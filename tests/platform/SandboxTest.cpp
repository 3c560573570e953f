/*
 * Drives the desktop platform's purchase and advertisement calls and checks what comes back
 * through their callbacks and handlers. Where a test wants another outcome than the default, it
 * writes a setting first, then makes the request, then pumps the main-thread queue until the
 * expected counter moves. Purchase answers are captured in Answer records by record and record2.
 * Advertisement answers go through one shared set of handlers, which the tests that fill it reset
 * at their end. Signatures and tokens are checked here with OpenSSL and the sandbox public key, so
 * a token must hold up on its own and not just match the store's record.
 */
#include "PlatformFixture.h"

#include "engine/scene/Director.h"
#include "engine/storage/Json.h"
#include "platform/KRActivityNatives.h"
#include "platform/KRAdManager.h"
#include "platform/KRPurchase.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

using engine::Json;
using engine::JsonPtr;

namespace {

class SandboxTest : public PlatformFixture {};

// True only for a Base64 signature that the sandbox key made over exactly these bytes of data. An
// unreadable key file also gives false, just like a bad signature, so a test that expects false
// should first expect true for a genuine purchase.
bool verifiesWithSandboxKey(const std::string& data, const std::string& signatureBase64) {
    FILE* file = std::fopen(KESTRO_SANDBOX_PUBLIC_KEY, "r");
    if (!file) {
        return false;
    }
    EVP_PKEY* key = PEM_read_PUBKEY(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (!key) {
        return false;
    }
    // The Base64 length is more than enough room, since every 4 characters decode to at most 3
    // bytes; the string is cut to its real size below.
    std::string signature(signatureBase64.size(), '\0');
    // Gives -1 for text that is not Base64 or whose length is not a multiple of 4, and the length
    // check below then leaves the result false.
    int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(signature.data()),
                                 reinterpret_cast<const unsigned char*>(signatureBase64.data()),
                                 static_cast<int>(signatureBase64.size()));
    bool ok = false;
    if (length > 0) {
        // EVP_DecodeBlock counts the padding bytes as zeros; drop them.
        size_t padding = signatureBase64.size() - signatureBase64.find_last_not_of('=') - 1;
        signature.resize(static_cast<size_t>(length) - padding);
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        // The second call runs only if the first succeeded. Both are compared with 1 because
        // OpenSSL can report an error as a negative number, which would count as true in a plain
        // test.
        ok = EVP_DigestVerifyInit(context, nullptr, EVP_sha1(), nullptr, key) == 1 &&
             EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()),
                              signature.size(), reinterpret_cast<const unsigned char*>(data.data()),
                              data.size()) == 1;
        EVP_MD_CTX_free(context);
    }
    EVP_PKEY_free(key);
    return ok;
}

// A signed token "<payload>.<signature>": the signature (Base64url) is the sandbox key's over the
// payload text. Gives the payload's JSON.
bool tokenVerifiesWithSandboxKey(const std::string& token, std::string& payloadJson) {
    size_t dot = token.find('.');
    if (dot == std::string::npos) {
        return false;
    }
    // Turns Base64url into the standard alphabet and restores the padding that EVP_DecodeBlock
    // needs: a text of 10 characters gets "==" and becomes 12 long.
    auto standard = [](std::string text) {
        for (char& c : text) {
            c = c == '-' ? '+' : c == '_' ? '/' : c;
        }
        while (text.size() % 4 != 0) {
            text += '=';
        }
        return text;
    };
    std::string payload = standard(token.substr(0, dot));
    std::string bytes(payload.size(), '\0');
    int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                 reinterpret_cast<const unsigned char*>(payload.data()),
                                 static_cast<int>(payload.size()));
    if (length < 0) {
        return false;
    }
    // Padding decodes to zero bytes that are not part of the JSON. For the 10 characters padded to
    // 12, the decoder reports 9 bytes, 2 are dropped and 7 remain.
    bytes.resize(static_cast<size_t>(length) - (payload.size() - payload.find_last_not_of('=') - 1));
    // Filled before the signature is checked, so it may change even when the result is false; read
    // it only after true.
    payloadJson = bytes;
    // The signature covers the encoded text as it stands in the token, so the part before the dot
    // is passed without the alphabet change or padding, and not as decoded JSON.
    return verifiesWithSandboxKey(token.substr(0, dot), standard(token.substr(dot + 1)));
}

// What a callback delivered and how often. The code starts at -1 so that an answer that never came
// cannot be taken for the success code 0.
struct Answer {
    int calls = 0;
    int code = -1;
    std::string first;
    std::string second;
};

// The callback keeps a reference, so the Answer must outlive the last possible call. The text is
// copied into it, so the caller's pointer need not stay valid afterwards. Reusing one Answer for
// several requests adds up calls and overwrites the rest.
KRPurchase::Callback record(Answer& answer) {
    return [&answer](int code, const char* text) {
        ++answer.calls;
        answer.code = code;
        answer.first = text;
    };
}

// The meaning of the two texts depends on the request: a purchase gives signature and purchase
// data, or receipt and user on the Amazon build, while the pending list arrives in the first text.
KRPurchase::Callback2 record2(Answer& answer) {
    return [&answer](int code, const char* first, const char* second) {
        ++answer.calls;
        answer.code = code;
        answer.first = first;
        answer.second = second;
    };
}

}  // namespace

// The plug-ins answer from their own threads; the answer reaches the game only when the main
// loop drains the queue, and then on the draining thread.
TEST_F(SandboxTest, AnswersArriveOnlyWhenTheMainLoopDrains) {
    DesktopPlatform::setSetting("KESTRO_SANDBOX_DELAY_MS", "20");
    std::thread::id answeredOn;
    KRActivityNatives::handlers().rewardVideoSuccess = [&] { answeredOn = std::this_thread::get_id(); };
    KRAdManager::requestVideo();
    // Far longer than the 20 ms delay, so the answer is already waiting in the queue, yet nothing
    // here has drained it.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // A default thread id stands for no thread, so equality means the handler has not run.
    EXPECT_EQ(answeredOn, std::thread::id());
    EXPECT_EQ(DesktopPlatform::drainMainThreadQueue(), 1);
    EXPECT_EQ(answeredOn, std::this_thread::get_id());
    DesktopPlatform::setSetting("KESTRO_SANDBOX_DELAY_MS", "0");
    // The handlers are shared and this one refers to a local variable, so it must be gone before
    // the test returns.
    KRActivityNatives::handlers() = KRActivityNatives::Handlers();
}

TEST_F(SandboxTest, ProductQueryDescribesTheAddedIds) {
    DesktopPlatform::setSetting("KESTRO_SANDBOX_STORE_PRICES", "ruby.100=480;ruby.10=120");
    KRPurchase::resetRequestProduct();
    // Added and then wiped by the second reset; if the reset did not clear the list, three ids
    // would be asked for instead of two.
    KRPurchase::setRequestProduct("forgotten");
    KRPurchase::resetRequestProduct();
    KRPurchase::setRequestProduct("ruby.10");
    KRPurchase::setRequestProduct("ruby.100");
    Answer success;
    Answer failure;
    KRPurchase::requestProducts(record(success), record(failure));
    ASSERT_TRUE(pumpUntil([&] { return success.calls == 1; }));
    EXPECT_EQ(failure.calls, 0);
    JsonPtr list(Json::parse(success.first));
    ASSERT_TRUE(list && list->isArray());
    ASSERT_EQ(list->getSize(), 2);
    // Each element is a detail text, itself JSON.
    JsonPtr second(Json::parse(list->getItem(1)->getString()));
    ASSERT_TRUE(second);
    // The price setting names ruby.100 first, but it was added second and is found second, so the
    // answer does not take its order from the setting.
    EXPECT_EQ(second->getString("productId"), "ruby.100");
    // Prices are given in millionths: 480 in the setting becomes 480,000,000.
    EXPECT_EQ(second->getDouble("price_amount_micros"), 480e6);
    EXPECT_EQ(second->getString("price_currency_code"), "JPY");

    DesktopPlatform::setSetting("KESTRO_SANDBOX_STORE_PRODUCTS", "fail");
    KRPurchase::requestProducts(record(success), record(failure));
    ASSERT_TRUE(pumpUntil([&] { return failure.calls == 1; }));
    // The same two records serve both requests, so a success count still at 1 shows that the
    // failing query answered through the failure callback alone.
    EXPECT_EQ(success.calls, 1);
}

TEST_F(SandboxTest, PurchaseIsSignedAndStaysPendingUntilFinished) {
    Answer paid;
    Answer failed;
    KRPurchase::purchase("ruby.10", record2(paid), record(failed));
    ASSERT_TRUE(pumpUntil([&] { return paid.calls == 1; }));
    EXPECT_EQ(paid.code, 0);
    const std::string signature = paid.first;
    const std::string data = paid.second;
    JsonPtr purchase(Json::parse(data));
    ASSERT_TRUE(purchase);
    EXPECT_EQ(purchase->getString("productId"), "ruby.10");
    EXPECT_FALSE(purchase->getString("orderId").empty());
    EXPECT_GT(purchase->getDouble("purchaseTime"), 0);
    std::string token = purchase->getString("purchaseToken");
    ASSERT_FALSE(token.empty());
    EXPECT_TRUE(verifiesWithSandboxKey(data, signature));
    // A single added space must break the signature, which shows that it covers the exact text and
    // not the parsed fields.
    EXPECT_FALSE(verifiesWithSandboxKey(data + " ", signature));
    // The token alone is proof too: it names the package and the product.
    std::string payload;
    ASSERT_TRUE(tokenVerifiesWithSandboxKey(token, payload)) << token;
    std::unique_ptr<Json> fields(Json::parse(payload));
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->getString("productId"), "ruby.10");
    EXPECT_FALSE(fields->getString("packageName").empty());
    // One character in front changes the signed text, while the part after the dot stays as it
    // was.
    EXPECT_FALSE(tokenVerifiesWithSandboxKey("x" + token, payload));

    // Paid but not finished: found again (as at the next launch) until endTransaction.
    Answer pending;
    Answer nothingPending;
    // Asks for unfinished purchases; the second callback is the answer when there are none.
    KRPurchase::retryTransactionWithLaunch(record2(pending), record(nothingPending));
    ASSERT_TRUE(pumpUntil([&] { return pending.calls == 1; }));
    JsonPtr list(Json::parse(pending.first));
    ASSERT_TRUE(list && list->getSize() == 1);
    EXPECT_EQ(list->getItem(0)->getString("sku"), "ruby.10");
    // The list must carry the same token and signature as the first answer, so that a purchase
    // found again can be proved and finished like a new one.
    EXPECT_EQ(list->getItem(0)->getString("purchaseToken"), token);
    EXPECT_EQ(list->getItem(0)->getString("signature"), signature);

    KRPurchase::endPurchaseTransaction(token.c_str());
    KRPurchase::retryTransactionWithLaunch(record2(pending), record(nothingPending));
    ASSERT_TRUE(pumpUntil([&] { return nothingPending.calls == 1; }));
    // Still 1 from the earlier request: after the token was finished, the purchase is not offered
    // again.
    EXPECT_EQ(pending.calls, 1);
}

TEST_F(SandboxTest, PurchaseOutcomesFollowTheSettings) {
    struct Case {
        const char* outcome;
        int code;
    };
    // Each outcome has its own code: cancelling gives 1 and a failure gives 6, both through the
    // failure callback.
    for (const Case& c : {Case{"cancel", 1}, Case{"fail", 6}}) {
        DesktopPlatform::setSetting("KESTRO_SANDBOX_STORE_PURCHASE", c.outcome);
        Answer paid;
        Answer failed;
        KRPurchase::purchase("ruby.10", record2(paid), record(failed));
        ASSERT_TRUE(pumpUntil([&] { return failed.calls == 1; })) << c.outcome;
        EXPECT_EQ(failed.code, c.code);
        EXPECT_EQ(paid.calls, 0);
    }
    // Nothing was charged, so nothing is pending.
    Answer pending;
    Answer nothingPending;
    KRPurchase::retryTransactionWithLaunch(record2(pending), record(nothingPending));
    ASSERT_TRUE(pumpUntil([&] { return nothingPending.calls == 1; }));
}

// A slow store has charged (its record is on disk) long before it answers; a forged purchase is
// paid but signed by no store; finishing takes effect when the store gets round to it.
TEST_F(SandboxTest, SlowForgedAndLateFinishedPurchases) {
    DesktopPlatform::setSetting("KESTRO_SANDBOX_STORE_PURCHASE", "slow");
    DesktopPlatform::setSetting("KESTRO_SANDBOX_STORE_SLOW_MS", "400");
    Answer paid;
    Answer failed;
    const auto asked = std::chrono::steady_clock::now();
    KRPurchase::purchase("ruby.10", record2(paid), record(failed));
    // Read before any pumping, so the record must already be written when purchase returns. The
    // tabs on both sides make the whole field match, so ruby.100 would not do.
    EXPECT_NE(readWritableFile("sandbox_store.txt").find("\truby.10\t"), std::string::npos);
    ASSERT_TRUE(pumpUntil([&] { return paid.calls == 1; }));
    // Measured from before the request, so the 400 ms setting is the least time that can have
    // passed.
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(400));
    EXPECT_TRUE(verifiesWithSandboxKey(paid.second, paid.first));

    DesktopPlatform::setSetting("KESTRO_SANDBOX_STORE_PURCHASE", "forged");
    KRPurchase::purchase("ruby.60", record2(paid), record(failed));
    ASSERT_TRUE(pumpUntil([&] { return paid.calls == 2; }));
    // A forged purchase arrives through the success callback; only checking the signature and the
    // token tells it from a real one.
    EXPECT_EQ(failed.calls, 0);
    std::unique_ptr<Json> forged(Json::parse(paid.second));
    ASSERT_TRUE(forged);
    std::string payload;
    EXPECT_FALSE(verifiesWithSandboxKey(paid.second, paid.first));
    EXPECT_FALSE(tokenVerifiesWithSandboxKey(forged->getString("purchaseToken"), payload));

    DesktopPlatform::setSetting("KESTRO_SANDBOX_STORE_FINISH_DELAY_MS", "300");
    const std::string token = forged->getString("purchaseToken");
    KRPurchase::endPurchaseTransaction(token.c_str());
    EXPECT_NE(readWritableFile("sandbox_store.txt").find(token + "\truby.60\t"), std::string::npos);
    // A line ending in 1 marks a finished purchase. Searching the whole file is enough because the
    // ruby.10 purchase is never finished here, so its line cannot match either.
    EXPECT_EQ(readWritableFile("sandbox_store.txt").find("\t1\n"), std::string::npos);
    // Pumps past the 300 ms finishing delay, after which the mark must be there.
    pumpFor(std::chrono::milliseconds(450));
    EXPECT_NE(readWritableFile("sandbox_store.txt").find("\t1\n"), std::string::npos);
    DesktopPlatform::setSetting("KESTRO_SANDBOX_STORE_FINISH_DELAY_MS", "0");
}

TEST_F(SandboxTest, AmazonBuildAnswersReceiptsAndRestores) {
    DesktopPlatform::setSetting("KESTRO_PLATFORM_CODE", "3");
    Answer paid;
    Answer failed;
    KRPurchase::purchase("ruby.10", record2(paid), record(failed));
    ASSERT_TRUE(pumpUntil([&] { return paid.calls == 1; }));
    // On this build the first text is the receipt id itself, with no separate signature, so the
    // receipt takes the place of the token in all later calls.
    const std::string receipt = paid.first;
    const std::string user = paid.second;
    EXPECT_FALSE(user.empty());
    // The receipt id is signed and names the user and the product.
    std::string payload;
    ASSERT_TRUE(tokenVerifiesWithSandboxKey(receipt, payload)) << receipt;
    std::unique_ptr<Json> fields(Json::parse(payload));
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->getString("userId"), user);
    EXPECT_EQ(fields->getString("sku"), "ruby.10");
    // Finished before restoring on purpose: a restore also returns finished purchases, unlike the
    // search for pending ones.
    KRPurchase::endPurchaseTransaction(receipt.c_str());

    Answer restored;
    Answer restoreFailed;
    KRPurchase::restoreStart(record(restored), record(restoreFailed));
    ASSERT_TRUE(pumpUntil([&] { return restored.calls == 1; }));
    JsonPtr list(Json::parse(restored.first));
    ASSERT_TRUE(list && list->getSize() == 1);
    EXPECT_EQ(list->getItem(0)->getString("receipt"), receipt);
    EXPECT_EQ(list->getItem(0)->getString("user_id"), user);
    EXPECT_EQ(list->getItem(0)->getString("sku"), "ruby.10");

    DesktopPlatform::setSetting("KESTRO_SANDBOX_STORE_RESTORE", "fail");
    KRPurchase::restoreStart(record(restored), record(restoreFailed));
    ASSERT_TRUE(pumpUntil([&] { return restoreFailed.calls == 1; }));
}

TEST_F(SandboxTest, AdvertisementsCompleteOrFailAsConfigured) {
    int shown = 0;
    int skipped = 0;
    int rewarded = 0;
    int unrewarded = 0;
    std::string screen;
    KRActivityNatives::Handlers& handlers = KRActivityNatives::handlers();
    handlers.interstitialSuccess = [&] { ++shown; };
    handlers.interstitialFailed = [&] { ++skipped; };
    handlers.rewardVideoSuccess = [&] { ++rewarded; };
    handlers.rewardVideoFailed = [&] { ++unrewarded; };
    handlers.adViewActionBegin = [&] { screen += "taken,"; };
    handlers.adViewActionFinish = [&] { screen += "given back,"; };

    KRAdManager::loadInterstitialAd();
    KRAdManager::requestVideo();
    ASSERT_TRUE(pumpUntil([&] { return shown == 1 && rewarded == 1; }));
    // Both advertisements have run, but there is only one pair of entries: the interstitial
    // reports taking the screen and the reward video does not.
    EXPECT_EQ(screen, "taken,given back,");

    DesktopPlatform::setSetting("KESTRO_SANDBOX_INTERSTITIAL", "fail");
    DesktopPlatform::setSetting("KESTRO_SANDBOX_VIDEO", "fail");
    KRAdManager::loadInterstitialAd();
    KRAdManager::requestVideo();
    ASSERT_TRUE(pumpUntil([&] { return skipped == 1 && unrewarded == 1; }));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(rewarded, 1);
    // Unchanged, so an interstitial that fails never takes the screen.
    EXPECT_EQ(screen, "taken,given back,");

    EXPECT_EQ(KRAdManager::getRemoteConfig("interstitial_interval"), 300.0);
    EXPECT_EQ(KRAdManager::getRemoteConfig("unknown_key"), 0.0);
    // The setting is a list of key=value pairs split by semicolons, and it replaces the built-in
    // 300 for this key.
    DesktopPlatform::setSetting("KESTRO_SANDBOX_REMOTE_CONFIG", "interstitial_interval=12.5;other=x");
    EXPECT_EQ(KRAdManager::getRemoteConfig("interstitial_interval"), 12.5);
    // A value that is not a number reads as 0, the same as an unknown key.
    EXPECT_EQ(KRAdManager::getRemoteConfig("other"), 0.0);
    // handlers is a reference, so this empties the shared set itself, whose lambdas refer to the
    // counters of this test.
    handlers = KRActivityNatives::Handlers();
}

// An interstitial takes the screen: the frame loop stops until the platform gives it back, and
// the platform's queue still drains meanwhile.
TEST_F(SandboxTest, AnInterstitialStopsAndRestartsTheFrameLoop) {
    engine::Director* director = engine::Director::getInstance();
    director->startAnimation();
    // Starts as true so that the check below also fails if the handler is never called.
    bool runningWhenShown = true;
    KRActivityNatives::handlers().adViewActionBegin = [&] {
        // Sampled inside the handler: the loop must already be stopped by the time the game hears
        // that the screen is taken.
        runningWhenShown = director->isAnimationRunning();
    };
    int shown = 0;
    KRActivityNatives::handlers().interstitialSuccess = [&] { ++shown; };
    KRAdManager::loadInterstitialAd();
    ASSERT_TRUE(pumpUntil([&] { return shown == 1; }));
    EXPECT_FALSE(runningWhenShown);
    // Checked with no call to start the loop again, so the restart has to come from giving the
    // screen back.
    EXPECT_TRUE(director->isAnimationRunning());
    KRActivityNatives::handlers() = KRActivityNatives::Handlers();
}
