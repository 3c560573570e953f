/*
 * Brings the whole game up without a window, logs a player in and takes everything down again.
 * start() sets the folders, then the shell and the platform, then creates the managers and loads
 * their data; logIn() must follow a start() that returned true. Requests are asynchronous and
 * their callbacks run while frames are stepped, so waiting for an answer means turning the game
 * through stepUntil(). m_started tells the destructor whether there is anything to take down.
 */
#include "ReaderSession.h"

#include "StoryReader.h"

#include <chrono>
#include <thread>

#include "app/GameApplication.h"
#include "data/KRLocalDataManager.h"
#include "data/KRSQLiteUtil.h"
#include "data/KRTempMemoryManager.h"
#include "data/MasterDataManager.h"
#include "data/SaveManager.h"
#include "data/TutorialManager.h"
#include "data/UserDataManager.h"
#include "data/UserStatusData.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/layout/NodeLoaderLibrary.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/HeadlessShell.h"
#include "engine/render/GLProgramCache.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "framework/KRCameraManager.h"
#include "framework/KRResourceManager.h"
#include "framework/KRSoundManager.h"
#include "framework/PopupMessage.h"
#include "framework/SceneManager.h"
#include "net/ApiManager.h"
#include "net/DownloadManager.h"
#include "platform/DesktopPlatform.h"
#include "story/GameManager.h"
#include "story/GameScene.h"

namespace storyread {

namespace {
constexpr float kFrameSeconds = 1.0f / 60.0f;
}

ReaderSession::ReaderSession() : m_shell(std::make_unique<engine::HeadlessShell>()) {}

// m_shell is a member and is destroyed after this body, so the managers go while the shell still
// exists.
ReaderSession::~ReaderSession() {
    _stop();
}

bool ReaderSession::start(const Settings& settings, std::string* error) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (!settings.resources.empty()) {
        files->setResourceRoot(settings.resources);
    }
    files->setWritablePath(settings.writable);
    engine::KeyValueStore::getInstance()->reload();
    engine::AudioEngine::useNullOutput(true);
    if (!m_shell->init(640, 1136)) {
        *error = "no headless GL context";
        return false;
    }
    // Set before the steps that can still fail, so a start() that returns false further down is
    // taken down by _stop() as well. When the shell itself does not come up, _stop() does nothing.
    m_started = true;
    if (!DesktopPlatform::start()) {
        *error = "the platform plug-ins (embedded JVM) do not start";
        return false;
    }
    DesktopPlatform::setWritablePath(settings.writable);
    // A reader never opens a browser or the desktop's notifier.
    DesktopPlatform::setSetting("KESTRO_DESKTOP_BROWSER", "");
    DesktopPlatform::setSetting("KESTRO_DESKTOP_NOTIFIER", "");

    // The start-up order of the game.
    SceneManager::create();
    kestro::KRResourceManager::create();
    KRTempMemoryManager::create();
    KRLocalDataManager::create();
    kestro::KRSoundManager::create();
    kestro::KRCameraManager::create();
    GameManager::create();
    DownloadManager::create();
    MasterDataManager::create();
    ApiManager::create();
    TutorialManager::create();
    UserDataManager::create();
    SaveManager::create();
    GameApplication application;
    if (!application.copyShippedDatabases()) {
        *error = "the resource folder " + files->getResourceRoot() + " holds no shipped tmp/main.db";
        return false;
    }
    // The layouts the title scene loads that the story needs too.
    for (const char* layout : {"popup_message.ccbi", "loading.ccbi"}) {
        kestro::KRResourceManager::s_pInstance->loadCcbi(layout, 1);
    }
    MasterDataManager::getInstance()->loadMasterData();
    UserDataManager::getInstance()->loadUserData();
    ApiManager::getInstance()->setServerHost(settings.server);
    GameScene::registerWithGameManager();
    step();
    return true;
}

// Runs three exchanges in turn: authentication, login and the update of the names. Each wait, also
// that for a popup to close, gets the full `seconds` for itself, so the whole call can take
// several times as long.
bool ReaderSession::logIn(const std::string& lastName, const std::string& firstName, std::string* error,
                          int seconds) {
    ApiManager* api = ApiManager::getInstance();
    api->oauthRequest();
    if (!stepUntil([api] { return api->m_bAuthAnswered; }, seconds) || !api->isAuthSuccess()) {
        *error = "the server at " + api->getServerHost() + " does not authenticate the reader";
        return false;
    }
    int answered = 0;
    bool failed = false;
    api->requestLogin([&answered](Json*) { ++answered; },
                      [&answered, &failed](Json*) {
                          // A refusal counts as an answer too, which ends the wait at once instead
                          // of running into the time limit; `failed` then tells it from success.
                          ++answered;
                          failed = true;
                      });
    if (!stepUntil([&answered] { return answered > 0; }, seconds) || failed) {
        *error = "the server does not log the reader in";
        return false;
    }
    // The login's messages (a login bonus) are confirmed as a player would.
    while (auto* popup = dynamic_cast<PopupMessage*>(topDialog())) {
        // A popup gets its settling frames before the tap, and the next one is looked for once
        // this one is no longer on top. The loop ends when the top dialog is of another kind or
        // there is none.
        step(kDialogSettleFrames);
        if (!tapButton(popup, 1) || !stepUntil([popup] { return topDialog() != popup; }, seconds)) {
            *error = "a popup of the login does not close";
            return false;
        }
    }
    const MasterDataManager* master = MasterDataManager::getInstance();
    UserStatusData* status = UserDataManager::getInstance()->getUserStatusData();
    if (status == nullptr) {
        *error = "the login brought no player status";
        return false;
    }
    status->setLastName(lastName.empty() ? master->i18n("MS_DEFAULT_LAST_NAME") : lastName);
    status->setFirstName(firstName.empty() ? master->i18n("MS_DEFAULT_FIRST_NAME") : firstName);
    // The counter is used again and has to start from zero, or the wait below would end before the
    // answer came. `failed` is still false here.
    answered = 0;
    api->requestUserStatusUpdate([&answered](Json*) { ++answered; },
                                 [&answered, &failed](Json*) {
                                     ++answered;
                                     failed = true;
                                 });
    if (!stepUntil([&answered] { return answered > 0; }, seconds) || failed) {
        *error = "the server does not take the player's names";
        return false;
    }
    return true;
}

void ReaderSession::step(int frames) {
    for (int i = 0; i < frames; ++i) {
        m_shell->stepFrame(kFrameSeconds);
        DesktopPlatform::drainMainThreadQueue();
    }
}

// The condition is tested before the clock, so one that already holds returns true without a
// frame. A frame is 1/60 s of game time however fast it runs, so game time and the wall time limit
// can drift apart.
bool ReaderSession::stepUntil(const std::function<bool()>& done, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool ReaderSession::saveScreenshot(const std::string& path) {
    return m_shell->saveScreenshot(path);
}

void ReaderSession::_stop() {
    if (!m_started) {
        return;
    }
    // The managers go in exactly the reverse of the order in which start() created them, so a
    // later one does not outlive an earlier one it may use.
    SaveManager::destroy();
    UserDataManager::destroy();
    TutorialManager::destroy();
    ApiManager::destroy();
    // Before the director whose scheduler delivers the answers.
    engine::HttpClient::destroyInstance();
    MasterDataManager::destroy();
    DownloadManager::destroy();
    GameManager::destroy();
    kestro::KRCameraManager::destroy();
    kestro::KRSoundManager::destroy();
    KRLocalDataManager::destroy();
    KRTempMemoryManager::destroy();
    KRSQLiteUtil::destroy();
    kestro::KRResourceManager::destroy();
    SceneManager::destroy();
    engine::NodeLoaderLibrary::destroyInstance();
    engine::Director::destroyInstance();
    engine::GLProgramCache::destroyInstance();
    // Drained after the managers and the director are gone, so objects they left to the pool are
    // released here too.
    engine::AutoreleasePool::getInstance()->drain();
    m_started = false;
}

}  // namespace storyread
