/*
 * Decides whether an interstitial may be loaded now and turns the outcome into exactly one of the
 * two callbacks given by the caller. loadInterstitial stores the pair, then either asks the
 * plug-in, whose answer returns through the handlers set in _init, or reports a skip at once
 * through interstitialCBFailed. Only a success writes the time that the next pacing check reads.
 */
#include "shop/AdManager.h"

#include "engine/storage/KeyValueStore.h"
#include "platform/KRActivityNatives.h"
#include "platform/KRAdManager.h"

#include <chrono>
#include <cmath>

namespace {

// Wall-clock time, because the value is stored and compared in later runs; a steady clock has no
// epoch that is sure to survive a restart.
double nowSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

AdManager* AdManager::s_pInstance = nullptr;

bool AdManager::create() {
    return SingletonLifecycle<AdManager>::create(s_pInstance);
}

void AdManager::destroy() {
    SingletonLifecycle<AdManager>::destroy(s_pInstance);
}

AdManager::AdManager() {
    _clear();
}

AdManager::~AdManager() {
    _destroy();
}

bool AdManager::_init() {
    KRActivityNatives::Handlers& handlers = KRActivityNatives::handlers();
    // The handlers capture nothing and look the instance up when they run, so an answer that comes
    // after it is gone does nothing.
    handlers.interstitialSuccess = [] {
        if (s_pInstance) {
            s_pInstance->interstitialCBSuccess();
        }
    };
    handlers.interstitialFailed = [] {
        if (s_pInstance) {
            s_pInstance->interstitialCBFailed();
        }
    };
    return true;
}

void AdManager::_clear() {
    interstitialSuccessCallback = nullptr;
    interstitialFailureCallback = nullptr;
}

void AdManager::_finalize() {
    KRActivityNatives::Handlers& handlers = KRActivityNatives::handlers();
    handlers.interstitialSuccess = nullptr;
    handlers.interstitialFailed = nullptr;
}

void AdManager::_destroy() {
    _clear();
}

void AdManager::loadInterstitial(const std::function<void()>& shown, const std::function<void()>& skipped) {
    // With nothing stored the last showing counts as time 0, so the elapsed time is decades long
    // and passes any ordinary interval.
    double last = engine::KeyValueStore::getInstance()->getDoubleForKey(kLastShownKey, 0.0);
    double elapsed = nowSeconds() - last;
    double interval = KRAdManager::getRemoteConfig("interstitial_interval");
    interstitialSuccessCallback = shown;
    interstitialFailureCallback = skipped;
    // A clock set back leaves elapsed negative: that waits for the interval like any other
    // recent showing. A configuration that is not a number never lets one through.
    if (std::isfinite(interval) && elapsed > interval) {
        // The comparison is strict: with an interval of 300 and a last showing at 1000, a request
        // at 1300 is skipped and one at 1301 loads.
        KRAdManager::loadInterstitialAd();
    } else {
        interstitialCBFailed();
    }
}

void AdManager::interstitialCBSuccess() {
    if (interstitialSuccessCallback) {
        // The callback is moved out and both members are emptied before the call, so a callback
        // that calls loadInterstitial again does not have its new pair wiped afterwards.
        std::function<void()> call = std::move(interstitialSuccessCallback);
        interstitialSuccessCallback = nullptr;
        interstitialFailureCallback = nullptr;
        call();
    }
    // Written even when no callback was waiting, since the advertisement was shown all the same.
    engine::KeyValueStore::getInstance()->setDoubleForKey(kLastShownKey, nowSeconds());
}

// Serves both a plug-in failure and a pacing skip. The stored time is left alone, so neither
// starts a new interval.
void AdManager::interstitialCBFailed() {
    if (interstitialFailureCallback) {
        std::function<void()> call = std::move(interstitialFailureCallback);
        interstitialFailureCallback = nullptr;
        interstitialSuccessCallback = nullptr;
        call();
    }
}
