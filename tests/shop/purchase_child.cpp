// The game process of the purchase kill test: the game's native side as a launch sets it up for
// purchases (the embedded JVM with the sandbox store, the manager singletons, authentication, the
// purchase manager with its re-delivery of pending purchases, the shop products), then either
// buys without end until the test kills it ("buy") or waits until the re-delivery is over and
// exits ("settle"). It runs frames without drawing.
//
//   purchase-child buy|settle WRITABLE_DIR SERVER_URL PLATFORM_CODE STORE_DELAY_MS FINISH_DELAY_MS
//
// It reports on standard output, one line each, flushed at once: "uuid <device id>" after the
// authentication, "ready" when products and re-delivery are done, "buy <product>" when a
// purchase starts, "granted <product>" and "failed <code>" when one ends, "settled" before a
// settle run exits. Exit status 0 after "settled", 1 when the launch does not get so far.
#include "data/KRLocalDataManager.h"
#include "data/MasterDataManager.h"
#include "engine/net/HttpClient.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "framework/KRSceneManager.h"
#include "net/ApiManager.h"
#include "platform/DesktopPlatform.h"
#include "platform/KRDeviceInfo.h"
#include "shop/KRPurchaseManager.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <thread>

namespace {

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// One pass of the shell's loop: a frame (server answers, actions) and the platform's queue.
void pass() {
    engine::Director::getInstance()->stepFrame(1.0f / 60.0f);
    DesktopPlatform::drainMainThreadQueue();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool runUntil(const std::function<bool()>& done, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        pass();
    }
    return true;
}

bool launch(const std::string& server) {
    ApiManager* api = ApiManager::getInstance();
    api->setServerHost(server);
    api->oauthRequest();
    if (!runUntil([api] { return api->isAuthSuccess(); }, 20)) {
        return false;
    }
    say("uuid " + KRDeviceInfo::getUUID());
    kestro::KRPurchaseManager::create();
    bool listed = false;
    api->requestShopProducts([&listed](Json*) { listed = true; }, [](Json*) {});
    kestro::KRPurchaseManager* purchases = kestro::KRPurchaseManager::getInstance();
    return runUntil([&] { return listed && purchases->isProductsReady() && !purchases->isRedelivering(); },
                    20);
}

void buyForever() {
    const char* const products[] = {"ruby.10", "ruby.60"};
    std::mt19937 random(std::random_device{}());
    bool underWay = false;
    for (;;) {
        if (!underWay) {
            const std::string product = products[random() % 2];
            underWay = true;
            say("buy " + product);
            kestro::KRPurchaseManager::getInstance()->buy(
                product,
                [&underWay, product](int, const char*) {
                    underWay = false;
                    say("granted " + product);
                },
                [&underWay](int code, const char*) {
                    underWay = false;
                    say("failed " + std::to_string(code));
                });
        }
        pass();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr,
                     "usage: purchase-child buy|settle DIR SERVER PLATFORM STORE_DELAY FINISH_DELAY\n");
        return 2;
    }
    const std::string mode = argv[1];
    engine::FileUtils::getInstance()->setWritablePath(argv[2]);
    engine::KeyValueStore::getInstance()->reload();
    kestro::KRSceneManager::create();
    if (!DesktopPlatform::start()) {
        return 1;
    }
    DesktopPlatform::setWritablePath(argv[2]);
    DesktopPlatform::setSetting("KESTRO_DESKTOP_BROWSER", "");
    DesktopPlatform::setSetting("KESTRO_DESKTOP_NOTIFIER", "");
    DesktopPlatform::setSetting("KESTRO_PLATFORM_CODE", argv[4]);
    DesktopPlatform::setSetting("KESTRO_SANDBOX_DELAY_MS", argv[5]);
    DesktopPlatform::setSetting("KESTRO_SANDBOX_STORE_FINISH_DELAY_MS", argv[6]);
    KRLocalDataManager::create();
    MasterDataManager::create();
    ApiManager::create();
    pass();

    int status = 1;
    if (launch(argv[3])) {
        say("ready");
        if (mode == "buy") {
            buyForever();
        }
        // A finish the sandbox carries out later must be on disk before the process goes.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[6]) + 50));
        say("settled");
        status = 0;
    }
    kestro::KRPurchaseManager::destroy();
    ApiManager::destroy();
    engine::HttpClient::destroyInstance();
    MasterDataManager::destroy();
    KRLocalDataManager::destroy();
    kestro::KRSceneManager::destroy();
    engine::Director::destroyInstance();
    return status;
}
