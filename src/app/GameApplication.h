// src/app: the application shell: start-up and the lifecycle of the game; the screens outside
// the story (title, main menu, settings and information) belong here too. Builds on every other
// game area; none of them includes it.
#pragma once

#include "app/VideoOverlay.h"
#include "engine/base/RefPtr.h"
#include "shop/KROfferWallSdk.h"
#include "shop/KRTapjoyManager.h"

#include <functional>
#include <string>
#include <vector>

// The application delegate: launch (the managers, the shipped databases, the title scene), the
// two lifecycle entries the engine calls when the game leaves and regains the foreground, and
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
    // The windowed shell's picture of a playing video: each video asked for from now on shows
    // the overlay, `seconds` long (the sandbox's video length), over the running scene until
    // the video's end is reported. 0 (the default, and headless runs) shows none.
    void setVideoOverlaySeconds(float seconds) { m_videoOverlaySeconds = seconds; }
    // The overlay on screen, or null.
    VideoOverlay* getVideoOverlay() const { return m_videoOverlay.get(); }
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

    // Design area of every screen, shown whole at its aspect ratio (bars where the window's
    // differs).
    static constexpr float kDesignWidth = 640.0f;
    static constexpr float kDesignHeight = 1136.0f;
    static constexpr float kAnimationInterval = 1.0f / 60.0f;

    // Sets the frame rate and the design area, creates the manager singletons in their fixed
    // order, installs the shipped databases, opens "main.db" and starts the screen stack with
    // the title scene. Returns false (one line each on the log) when a manager cannot be made,
    // the databases cannot be installed or the title scene cannot be made; what was made stays.
    bool applicationDidFinishLaunching();
    // The frame loop stops; every manager keeps its state.
    void applicationDidEnterBackground();
    // The frame loop runs again.
    void applicationWillEnterForeground();

    // Game server and banner service addresses ("http://host:port") that launch gives the server
    // catalogue in place of the build's settings (the desktop edition's own server, tests). An
    // empty address keeps the setting.
    void setServerHosts(const std::string& server, const std::string& banner) {
        m_serverHost = server;
        m_bannerHost = banner;
    }

    // Seconds the last launch spent creating the managers, installing and opening the databases,
    // and beginning the title scene (its layouts, pictures, master and user data).
    struct LaunchTimes {
        double managers = 0;
        double databases = 0;
        double title = 0;
    };
    const LaunchTimes& getLaunchTimes() const { return m_launchTimes; }

    // The managers launch created, by name, in the order they were created (managers that
    // already existed are listed too, at their place).
    const std::vector<std::string>& getCreatedManagers() const { return m_createdManagers; }
    // The managers of the launch order that this build does not have yet.
    static const std::vector<std::string>& missingManagers();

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
    bool _createManagers();

    std::vector<std::string> m_createdManagers;
    LaunchTimes m_launchTimes;
    std::string m_serverHost;
    std::string m_bannerHost;

    void _pauseSound();
    void _resumeSound();

    void _removeVideoOverlay();

    std::function<void()> adSuccessCallback;
    std::function<void()> adFailureCallback;
    float m_videoOverlaySeconds;
    engine::RefPtr<VideoOverlay> m_videoOverlay;
};
