#pragma once

#include <functional>
#include <string>

// What the shop screens and the ticket dialogs ask of the store purchase flow
// (kestro::KRPurchaseManager), the offer wall and its point sync (KRTapjoyManager and its
// delegate, the application) and interstitial ads (AdManager). The screens call only these
// functions, so each outside service is reached in one place, and each answers as a build
// without that service would while its manager is not there: no purchase, an offer wall that is
// not connected, a video that cannot play, no interstitial.
// Main thread only; callbacks run on the main thread, possibly before the call returns.
class ShopServices {
public:
    // (code, message): the store's or the server's answer of a purchase.
    using PurchaseCallback = std::function<void(int, const char*)>;
    using Done = std::function<void()>;

    // Buys one product through the store and has the server grant it; exactly one callback runs,
    // after any message the purchase flow shows. False, with no callback, while another purchase
    // is under way. Without a purchase manager the purchase fails at once with (0, "") and one
    // warning line; nothing is charged or granted.
    static bool buy(const std::string& productId, PurchaseCallback success, PurchaseCallback failure);

    static bool isOfferWallConnected();
    static void connectOfferWall();
    // Shows the offer wall: `closed` when the player has left it, `failed` (at once without the
    // wall) when it cannot be shown. Points earned there arrive through the next sync.
    static void showOfferWall(Done closed, Done failed);
    // A rewarded video: `success` once watched to the end, `failure` when none could play.
    static void playVideoAd(Done success, Done failure);
    // Asks for a point sync (nothing when one runs or the wall is not connected).
    static void syncPoints();
    // Whether a point sync has finished. The offer-wall manager keeps that report once set, so
    // a screen that polls it redraws from then on.
    static bool isPointsSynced();
    // Asks for an interstitial, which shows when the configured interval has passed.
    static void loadInterstitial();
};
