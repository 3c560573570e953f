#include "shop/ShopServices.h"

#include <utility>

#include "engine/base/Log.h"
#include "shop/KRPurchaseManager.h"

namespace {

ShopServices::Hooks& hooks() {
    static ShopServices::Hooks s_hooks;
    return s_hooks;
}

}  // namespace

void ShopServices::setHooks(Hooks value) {
    hooks() = std::move(value);
}

void ShopServices::clearHooks() {
    hooks() = Hooks();
}

bool ShopServices::buy(const std::string& productId, PurchaseCallback success, PurchaseCallback failure) {
    if (kestro::KRPurchaseManager* purchases = kestro::KRPurchaseManager::getInstance()) {
        return purchases->buy(productId, std::move(success), std::move(failure));
    }
    engine::logWarning("shop", "no store purchase flow runs; \"%s\" not bought", productId.c_str());
    if (failure) {
        failure(0, "");
    }
    return true;
}

bool ShopServices::isOfferWallConnected() {
    return hooks().isOfferWallConnected ? hooks().isOfferWallConnected() : false;
}

void ShopServices::connectOfferWall() {
    if (hooks().connectOfferWall) {
        hooks().connectOfferWall();
    }
}

void ShopServices::showOfferWall(Done closed, Done failed) {
    if (hooks().showOfferWall) {
        hooks().showOfferWall(std::move(closed), std::move(failed));
    } else if (failed) {
        failed();
    }
}

void ShopServices::playVideoAd(Done success, Done failure) {
    if (hooks().playVideoAd) {
        hooks().playVideoAd(std::move(success), std::move(failure));
    } else if (failure) {
        failure();
    }
}

void ShopServices::syncPoints() {
    if (hooks().syncPoints) {
        hooks().syncPoints();
    }
}

bool ShopServices::isPointsSynced() {
    return hooks().isPointsSynced ? hooks().isPointsSynced() : false;
}

void ShopServices::clearPointsSynced() {
    if (hooks().clearPointsSynced) {
        hooks().clearPointsSynced();
    }
}

void ShopServices::loadInterstitial() {
    if (hooks().loadInterstitial) {
        hooks().loadInterstitial();
    }
}
