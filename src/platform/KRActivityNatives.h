#pragma once

#include <jni.h>

#include <functional>

// The activity's native entry points, registered with the JVM by registerNatives. Each runs on
// the engine's main thread (the platform delivers them there) and does nothing when one of its
// string arguments is null. Strings are read as UTF-8 and released before the entry returns.
//
// Store answers go to KRPurchase. The advertising and offer-wall answers go to the handlers
// below, which the game's managers install when they start (an empty handler means nothing
// happens); "requestPointBalanceComplete" first adds the points to the key-value value
// "FYBER_DELTA_POINT", and the ad-view notifications stop and restart the engine's frame loop
// around their handlers.
class KRActivityNatives {
public:
    struct Handlers {
        std::function<void()> interstitialSuccess;
        std::function<void()> interstitialFailed;
        std::function<void()> rewardVideoSuccess;
        std::function<void()> rewardVideoFailed;
        std::function<void()> pointBalanceComplete;
        std::function<void()> dismissOfferWall;
        // An advertisement takes over the screen (pause the music) or gives it back (resume).
        std::function<void()> adViewActionBegin;
        std::function<void()> adViewActionFinish;
        // The activity object as a global reference, on every setActivity (the offer wall's
        // context).
        std::function<void(jobject)> activity;
    };

    // Registers the entry points with the activity class (JNI path). Returns false when the
    // class or one of its native methods is missing.
    static bool registerNatives(const char* activityClass);

    static Handlers& handlers();

    // The activity kept by the first setActivity (a global reference), or null.
    static jobject getActivity();
};
