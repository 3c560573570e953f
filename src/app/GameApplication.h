// src/app: the application shell: start-up and the lifecycle of the game; the screens outside
// the story (title, main menu, settings and information) belong here too. Builds on every other
// game area; none of them includes it.
#pragma once

#include "shop/KROfferWallSdk.h"
#include "shop/KRTapjoyManager.h"

#include <functional>
#include <string>

// The application delegate: the step of launch that installs the shipped master databases, and
// the rewarded video and offer wall (connecting the offer-wall SDK, showing its wall, answering
// its listener calls and the advertising natives of the activity). The latest delegate made is
// the one the natives and the dialogs reach (s_pInstance). Main thread only.
class GameApplication : public KROfferWallSdk::ConnectListener,
                        public KROfferWallSdk::PlacementListener,
                        public KRTapjoyManager::Delegate {
public:
    static constexpr const char* kOfferWallPlacement = "OfferWall";

    static GameApplication* s_pInstance;

    GameApplication();
    virtual ~GameApplication();
    GameApplication(const GameApplication&) = delete;
    GameApplication& operator=(const GameApplication&) = delete;

    // Connects the offer-wall SDK with the key of the build (KESTRO_OFFERWALL_KEY); a successful
    // connection starts a point sync.
    void connectTapjoy() override;
    // Plays a rewarded video; `success` runs when it was watched to the end, `failure` when none
    // could be played. The pair stays until the next video or wall replaces it.
    void playVideoAd(std::function<void()> success, std::function<void()> failure) override;
    // Shows the offer wall with the music paused; `success` runs when the player closed it,
    // `failure` when it could not be shown. Points earned there arrive through the next sync.
    void showOfferWall(std::function<void()> success, std::function<void()> failure) override;
    void videoCBSuccess();
    void videoCBFailed();
    void offerWallDismiss() override;

    void onConnectSuccess() override;
    void onConnectFailure() override {}
    void onRequestSuccess(const std::string& placement, bool contentAvailable) override;
    void onRequestFailure(const std::string& placement, const std::string& error) override;
    void onContentReady(const std::string& placement) override;
    void onContentShow(const std::string&) override {}
    void onContentDismiss(const std::string& placement) override;
    void onPurchaseRequest(const std::string&, const std::string&) override {}
    void onRewardRequest(const std::string&, const std::string&, int) override {}

    // Copies the databases shipped in the package folder "tmp/" to the writable directory and
    // opens the copied "main.db" with its key as the current database. "en.db" is optional; its
    // presence makes a translation available in the story state (GameManager must exist).
    // "i18n.db" is optional. Every copy replaces the previous one atomically.
    //
    // Returns false, with one line on standard error and nothing written, when the package has
    // no (or an empty) "main.db" or when it cannot be written; an optional file that cannot be
    // written is reported and left out.
    bool copyShippedDatabases();

private:
    void _pauseSound();
    void _resumeSound();

    std::function<void()> adSuccessCallback;
    std::function<void()> adFailureCallback;
};
