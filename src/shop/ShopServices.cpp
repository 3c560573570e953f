/*
 * Passes the shop's requests on to the purchase, offer-wall and ad managers, looking each one up
 * at the time of the call. When a manager or delegate is absent, requests that take a failure
 * callback run it at once, queries answer false and the remaining calls do nothing. Callers must
 * therefore be ready for a callback before the call returns.
 */
#include "shop/ShopServices.h"

#include <utility>

#include "engine/base/Log.h"
#include "shop/AdManager.h"
#include "shop/KRPurchaseManager.h"
#include "shop/KRTapjoyManager.h"

bool ShopServices::buy(const std::string& productId, PurchaseCallback success, PurchaseCallback failure) {
    if (kestro::KRPurchaseManager* purchases = kestro::KRPurchaseManager::getInstance()) {
        return purchases->buy(productId, std::move(success), std::move(failure));
    }
    engine::logWarning("shop", "no store purchase flow runs; \"%s\" not bought", productId.c_str());
    if (failure) {
        failure(0, "");
    }
    // True although nothing was bought: the failure callback has already answered, and false would
    // tell the caller that no callback ran.
    return true;
}

bool ShopServices::isOfferWallConnected() {
    const KRTapjoyManager* wall = KRTapjoyManager::getInstance();
    return wall != nullptr && wall->isConnected();
}

void ShopServices::connectOfferWall() {
    if (KRTapjoyManager* wall = KRTapjoyManager::getInstance()) {
        wall->connect();
    }
}

void ShopServices::showOfferWall(Done closed, Done failed) {
    // The wall is shown by the delegate, not by the manager whose connection isOfferWallConnected
    // reports.
    if (KRTapjoyManager::Delegate* application = KRTapjoyManager::getDelegate()) {
        application->showOfferWall(std::move(closed), std::move(failed));
    } else if (failed) {
        failed();
    }
}

void ShopServices::playVideoAd(Done success, Done failure) {
    if (KRTapjoyManager::Delegate* application = KRTapjoyManager::getDelegate()) {
        application->playVideoAd(std::move(success), std::move(failure));
    } else if (failure) {
        failure();
    }
}

void ShopServices::syncPoints() {
    if (KRTapjoyManager* wall = KRTapjoyManager::getInstance()) {
        // The outcome is not passed on; screens learn of it through isPointsSynced and the
        // balances.
        wall->sync([] {}, [] {});
    }
}

bool ShopServices::isPointsSynced() {
    const KRTapjoyManager* wall = KRTapjoyManager::getInstance();
    return wall != nullptr && wall->isSynced();
}

void ShopServices::loadInterstitial() {
    if (AdManager* ads = AdManager::getInstance()) {
        ads->loadInterstitial([] {}, [] {});
    }
}
