#pragma once

#include <functional>
#include <string>

// What the shop screens and the ticket dialogs ask of the store purchase flow, the offer wall,
// rewarded video and interstitial ads. The screens call only these functions, so each outside
// service is reached in one place.
//
// Purchases go to kestro::KRPurchaseManager. The offer wall and video ads go to their hooks
// (`setHooks`); without a hook a call answers as a build without that service does: the offer
// wall is not connected (the screens then show their "not connected" messages), connecting,
// syncing and showing it do nothing and a synchronisation never reports finished; a rewarded
// video fails at once; an interstitial shows nothing.
// Main thread only; callbacks run on the main thread, possibly before the call returns.
class ShopServices {
public:
    // (code, message): the store's or the server's answer of a purchase.
    using PurchaseCallback = std::function<void(int, const char*)>;
    using Done = std::function<void()>;

    struct Hooks {
        std::function<void(const std::string& productId, PurchaseCallback success, PurchaseCallback failure)>
            buy;
        std::function<bool()> isOfferWallConnected;
        std::function<void()> connectOfferWall;
        // Shows the offer wall; `closed` when the player leaves it, `failed` when it cannot open.
        std::function<void(Done closed, Done failed)> showOfferWall;
        std::function<void(Done success, Done failure)> playVideoAd;
        // Asks the offer wall for new points; `isPointsSynced` holds once that has finished
        // until `clearPointsSynced`.
        std::function<void()> syncPoints;
        std::function<bool()> isPointsSynced;
        std::function<void()> clearPointsSynced;
        std::function<void()> loadInterstitial;
    };

    // Replaces every hook (empty members fall back to the built-in behaviour).
    static void setHooks(Hooks hooks);
    static void clearHooks();

    // Buys one product through the store and has the server grant it; exactly one callback runs,
    // after any message the purchase flow shows. False, with no callback, while another purchase
    // is under way. Without a purchase manager the purchase fails at once with (0, "") and one
    // warning line; nothing is charged or granted.
    static bool buy(const std::string& productId, PurchaseCallback success, PurchaseCallback failure);
    static bool isOfferWallConnected();
    static void connectOfferWall();
    static void showOfferWall(Done closed, Done failed);
    static void playVideoAd(Done success, Done failure);
    static void syncPoints();
    static bool isPointsSynced();
    static void clearPointsSynced();
    static void loadInterstitial();
};
