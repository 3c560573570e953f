#pragma once

#include <string>

// The advertising plug-in. Its answers come back through the activity's native entry points
// (interstitialSuccess/Failed, rewardVideoSuccess/Failed). Main thread only.
class KRAdManager {
public:
    // Loads and shows an interstitial; nothing happens when the plug-in is missing.
    static void loadInterstitialAd();
    // Plays a rewarded video; nothing happens when the plug-in is missing.
    static void requestVideo();
    // A number of the remote configuration; 0 when the plug-in is missing.
    static double getRemoteConfig(const std::string& key);
};
