#pragma once

#include "data/SingletonLifecycle.h"

#include <functional>

// Paces the interstitial advertisements: one is asked of the advertising plug-in only when more
// seconds than the remote configuration's "interstitial_interval" have passed since the last one
// was shown (stored under "LOAD_INTERSTITIAL" in the key-value store); otherwise the caller's
// skipped callback runs at once. The plug-in's answer comes through the activity's natives
// (interstitialSuccess / interstitialFailed), installed by create(). Main thread only.
class AdManager {
public:
    static constexpr const char* kLastShownKey = "LOAD_INTERSTITIAL";

    static AdManager* s_pInstance;

    static bool create();
    static void destroy();
    static AdManager* getInstance() { return s_pInstance; }

    // Nothing to prepare: the plug-in loads on demand.
    void initInterstitial() {}
    void loadInterstitial(const std::function<void()>& shown, const std::function<void()>& skipped);
    void interstitialCBSuccess();
    void interstitialCBFailed();

    AdManager(const AdManager&) = delete;
    AdManager& operator=(const AdManager&) = delete;

private:
    friend class SingletonLifecycle<AdManager>;
    AdManager();
    ~AdManager();
    bool _init();
    void _clear();
    void _finalize();
    void _destroy();

    std::function<void()> interstitialSuccessCallback;
    std::function<void()> interstitialFailureCallback;
};
