/*
 * Ties rewarded videos and the offer wall to the game. A request stores a success and a failure
 * callback and covers the scene or pauses the sound; the outcome arrives through the activity
 * natives or the SDK's listener calls, which undo that and run the matching callback. Videos and
 * the wall share one callback pair, so a new request replaces the callbacks of the one before.
 */
#include "app/GameApplication.h"

#include "engine/base/Config.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "framework/KRSoundManager.h"
#include "platform/KRActivityNatives.h"
#include "platform/KRAdManager.h"

namespace {

// Runs a copy because the callback may start another video or wall, which assigns to the very
// member passed here and would destroy the function while it is still running.
void callIfSet(const std::function<void()>& callback) {
    if (callback) {
        std::function<void()> call = callback;
        call();
    }
}

}  // namespace

GameApplication* GameApplication::s_pInstance = nullptr;

GameApplication::GameApplication() : m_videoOverlaySeconds(0.0f) {
    s_pInstance = this;
    // The handlers capture nothing and look up the singletons when called, so a native firing
    // after this object is gone, or after a newer one took over, finds null or the current
    // instance.
    KRActivityNatives::Handlers& handlers = KRActivityNatives::handlers();
    handlers.rewardVideoSuccess = [] {
        if (s_pInstance) {
            s_pInstance->videoCBSuccess();
        }
    };
    handlers.rewardVideoFailed = [] {
        if (s_pInstance) {
            s_pInstance->videoCBFailed();
        }
    };
    handlers.dismissOfferWall = [] {
        if (KRTapjoyManager::s_pInstance) {
            KRTapjoyManager::s_pInstance->dismissOfferWall();
        }
    };
    handlers.pointBalanceComplete = [] {
        if (KRTapjoyManager::s_pInstance) {
            KRTapjoyManager::s_pInstance->requestPointBalanceComplete();
        }
    };
    // Only the music stops here; the offer wall silences sound effects too, through _pauseSound().
    handlers.adViewActionBegin = [] {
        if (kestro::KRSoundManager::s_pInstance) {
            kestro::KRSoundManager::s_pInstance->pauseBGM();
        }
    };
    handlers.adViewActionFinish = [] {
        if (kestro::KRSoundManager::s_pInstance) {
            kestro::KRSoundManager::s_pInstance->resumeBGM();
        }
    };
    handlers.activity = [](jobject activity) { KROfferWallSdk::getInstance()->setContext(activity); };
    KRTapjoyManager::setDelegate(this);
}

GameApplication::~GameApplication() {
    // connect() and requestContent() handed the SDK a plain pointer to this object, so both
    // listener roles are withdrawn before it dies.
    KROfferWallSdk::getInstance()->forgetListener(static_cast<KROfferWallSdk::ConnectListener*>(this));
    KROfferWallSdk::getInstance()->forgetListener(static_cast<KROfferWallSdk::PlacementListener*>(this));
    // With delegate A made first and B second, destroying A must leave B registered, so only the
    // latest one clears the pointers.
    if (s_pInstance == this) {
        s_pInstance = nullptr;
        KRTapjoyManager::setDelegate(nullptr);
    }
}

void GameApplication::connectTapjoy() {
    // The key comes with the SDK account; it is handed to the SDK and never written anywhere.
    const std::string key = engine::Config::getInstance().get("KESTRO_OFFERWALL_KEY");
    KROfferWallSdk::getInstance()->connect(key, this);
}

void GameApplication::playVideoAd(std::function<void()> success, std::function<void()> failure) {
    adSuccessCallback = std::move(success);
    adFailureCallback = std::move(failure);
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (m_videoOverlaySeconds > 0.0f && scene != nullptr) {
        // An overlay left by an unfinished video goes first; once the pointer is replaced, nothing
        // here could take it off the scene.
        _removeVideoOverlay();
        m_videoOverlay.reset(VideoOverlay::create(m_videoOverlaySeconds));
        if (m_videoOverlay) {
            scene->addChild(m_videoOverlay.get(), VideoOverlay::kZOrder);
        }
    }
    // Comes last so that an outcome reported from inside this call already finds the callbacks and
    // the overlay in place.
    KRAdManager::requestVideo();
}

void GameApplication::_removeVideoOverlay() {
    if (m_videoOverlay) {
        m_videoOverlay->removeFromParent();
        m_videoOverlay.reset();
    }
}

void GameApplication::showOfferWall(std::function<void()> success, std::function<void()> failure) {
    adSuccessCallback = std::move(success);
    adFailureCallback = std::move(failure);
    KROfferWallSdk::getInstance()->requestContent(kOfferWallPlacement, this);
    _pauseSound();
}

void GameApplication::videoCBSuccess() {
    // Removed before the callback runs: if that starts another video, removing afterwards would
    // take down the new overlay.
    _removeVideoOverlay();
    callIfSet(adSuccessCallback);
}

void GameApplication::videoCBFailed() {
    _removeVideoOverlay();
    callIfSet(adFailureCallback);
}

void GameApplication::offerWallDismiss() {
    _resumeSound();
    callIfSet(adSuccessCallback);
    adFailureCallback = nullptr;
}

void GameApplication::onConnectSuccess() {
    if (KRTapjoyManager::s_pInstance) {
        KRTapjoyManager::s_pInstance->sync([] {}, [] {});
    }
}

// When content is available nothing happens yet: onContentReady() shows the wall. Without content
// the request ends here as a failure.
void GameApplication::onRequestSuccess(const std::string& placement, bool contentAvailable) {
    if (placement == kOfferWallPlacement && !contentAvailable) {
        _resumeSound();
        callIfSet(adFailureCallback);
    }
}

void GameApplication::onRequestFailure(const std::string& placement, const std::string&) {
    if (placement == kOfferWallPlacement) {
        _resumeSound();
        callIfSet(adFailureCallback);
    }
}

void GameApplication::onContentReady(const std::string& placement) {
    if (placement == kOfferWallPlacement) {
        KROfferWallSdk::getInstance()->showContent(placement);
    }
}

void GameApplication::onContentDismiss(const std::string& placement) {
    if (placement == kOfferWallPlacement) {
        offerWallDismiss();
    }
}

void GameApplication::_pauseSound() {
    if (kestro::KRSoundManager* sound = kestro::KRSoundManager::s_pInstance) {
        sound->pauseBGM();
        sound->pauseSE();
    }
}

void GameApplication::_resumeSound() {
    if (kestro::KRSoundManager* sound = kestro::KRSoundManager::s_pInstance) {
        sound->resumeBGM();
        sound->resumeSE();
    }
}
