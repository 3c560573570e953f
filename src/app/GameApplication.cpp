#include "app/GameApplication.h"

#include "app/TitleScene.h"
#include "data/KRLocalDataManager.h"
#include "data/KRSQLiteUtil.h"
#include "data/KRTempMemoryManager.h"
#include "data/MasterDataManager.h"
#include "data/SaveManager.h"
#include "data/TutorialManager.h"
#include "data/UserDataManager.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/Json.h"
#include "framework/KRCameraManager.h"
#include "framework/KRResourceManager.h"
#include "framework/KRSoundManager.h"
#include "framework/SceneManager.h"
#include "menu/MainMenuScene.h"
#include "net/ApiManager.h"
#include "net/DownloadManager.h"
#include "shop/AdManager.h"
#include "shop/KRTapjoyManager.h"
#include "story/GameManager.h"
#include "story/GameScene.h"

#include <cassert>
#include <chrono>

namespace {

const char* const kPackageFolder = "tmp/";

bool writeCopy(const std::string& data, const std::string& name) {
    return engine::FileUtils::getInstance()->writeDataToFile(data, staticGetPath(name));
}

struct ManagerStep {
    const char* name;
    bool (*create)();
};

// The order matters: the screen manager first (the loaders every later layout needs), the story
// state before the databases are installed (the copy sets its translation flag), the server
// catalogue after the data managers it feeds.
const ManagerStep kManagerSteps[] = {
    {"SceneManager", &SceneManager::create},
    {"KRResourceManager", &kestro::KRResourceManager::create},
    {"KRTempMemoryManager", &KRTempMemoryManager::create},
    {"KRLocalDataManager", &KRLocalDataManager::create},
    {"KRSoundManager", &kestro::KRSoundManager::create},
    {"KRCameraManager", &kestro::KRCameraManager::create},
    {"GameManager", &GameManager::create},
    {"DownloadManager", &DownloadManager::create},
    {"MasterDataManager", &MasterDataManager::create},
    {"ApiManager", &ApiManager::create},
    {"TutorialManager", &TutorialManager::create},
    {"UserDataManager", &UserDataManager::create},
    {"SaveManager", &SaveManager::create},
    {"AdManager", &AdManager::create},
    {"KRTapjoyManager", &KRTapjoyManager::create},
};

}  // namespace

const std::vector<std::string>& GameApplication::missingManagers() {
    static const std::vector<std::string> missing;
    return missing;
}

bool GameApplication::applicationDidFinishLaunching() {
    engine::Director* director = engine::Director::getInstance();
    director->setAnimationInterval(kAnimationInterval);
    director->setDesignResolutionSize(engine::Size(kDesignWidth, kDesignHeight));
    auto mark = std::chrono::steady_clock::now();
    auto lap = [&mark] {
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(now - mark).count();
        mark = now;
        return seconds;
    };
    m_launchTimes = LaunchTimes();
    if (!_createManagers()) {
        return false;
    }
    // The story state opens the story and menu scenes through these factories.
    GameScene::registerWithGameManager();
    MainMenuScene::registerFactories();
    m_launchTimes.managers = lap();
    if (!copyShippedDatabases()) {
        return false;
    }
    m_launchTimes.databases = lap();
    TitleScene* title = TitleScene::create();
    if (title == nullptr) {
        engine::logError("kestro", "the title scene cannot be made");
        return false;
    }
    SceneManager::s_pInstance->startWithScene(title);
    m_launchTimes.title = lap();
    return true;
}

bool GameApplication::_createManagers() {
    m_createdManagers.clear();
    for (const ManagerStep& step : kManagerSteps) {
        if (!step.create()) {
            engine::logError("kestro", "%s cannot be created; launch stops", step.name);
            return false;
        }
        m_createdManagers.emplace_back(step.name);
        if (step.create == &ApiManager::create) {
            // Before the title scene begins: it authenticates at once.
            if (!m_serverHost.empty()) {
                ApiManager::getInstance()->setServerHost(m_serverHost);
            }
            if (!m_bannerHost.empty()) {
                ApiManager::getInstance()->setBannerHost(m_bannerHost);
            }
        }
    }
    return true;
}

void GameApplication::applicationDidEnterBackground() {
    engine::Director::getInstance()->stopAnimation();
}

void GameApplication::applicationWillEnterForeground() {
    engine::Director::getInstance()->startAnimation();
    // Points earned on the offer wall while away arrive with this sync.
    if (KRTapjoyManager* offerWall = KRTapjoyManager::getInstance()) {
        offerWall->sync([] {}, [] {});
    }
}

bool GameApplication::copyShippedDatabases() {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string mainData = files->getDataFromFile(std::string(kPackageFolder) + "main.db");
    if (mainData.empty()) {
        engine::logError("kestro", "the package holds no %smain.db (looked under %s); nothing copied",
                         kPackageFolder, files->getResourceRoot().c_str());
        return false;
    }
    if (!writeCopy(mainData, "main.db")) {
        engine::logError("kestro", "main.db cannot be written to %s", files->getWritablePath().c_str());
        return false;
    }

    // The flag follows the copy: with a copy that failed, English texts would be read from an
    // empty file.
    const std::string enData = files->getDataFromFile(std::string(kPackageFolder) + "en.db");
    if (!enData.empty()) {
        assert(GameManager::getInstance() && "GameManager must exist before the databases are copied");
        bool written = writeCopy(enData, "en.db");
        if (GameManager::getInstance()) {
            GameManager::getInstance()->setTransAvailable(written);
        }
    }
    const std::string i18nData = files->getDataFromFile(std::string(kPackageFolder) + "i18n.db");
    if (!i18nData.empty()) {
        writeCopy(i18nData, "i18n.db");
    }

    // The launch goes on without master data rather than stopping: the title can still explain
    // itself, and nothing of the player's is touched.
    // Opening reads nothing yet: the first statement is what finds a damaged file or a wrong key.
    bool opened = KRSQLiteUtil::init("main.db", true, KRSQLiteUtil::OpenMode::ExistingOnly);
    if (opened) {
        engine::JsonPtr tables(KRSQLiteUtil::select("sqlite_master", "LIMIT 1", "name"));
        opened = tables != nullptr;
    }
    if (!opened) {
        engine::logError("kestro",
                         "the package's main.db cannot be opened (damaged, or made with another key)");
    }
    return true;
}
