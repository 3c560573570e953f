#include "app/TitleUI.h"

#include "data/MasterDataManager.h"
#include "data/TutorialManager.h"
#include "data/UserDataManager.h"
#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"
#include "framework/KRResourceManager.h"
#include "framework/KRSoundManager.h"
#include "framework/KRUIManager.h"
#include "framework/SceneManager.h"
#include "net/ApiManager.h"
#include "net/DownloadManager.h"
#include "shop/AdManager.h"
#include "shop/KRPurchaseManager.h"
#include "story/GameManager.h"

namespace {

// Tutorial bit of a player who has registered a name.
constexpr int kNameRegisteredBit = 1;
// The main menu opens on its own first screen.
constexpr const char* kMainMenuFirstLayout = "";

std::string message(const char* key) {
    const MasterDataManager* master = MasterDataManager::getInstance();
    return master != nullptr ? master->i18n(key) : key;
}

}  // namespace

TitleUI* TitleUI::create() {
    return kestro::createLayoutNode<TitleUI>();
}

TitleUI::TitleUI() {
    _clear();
}

void TitleUI::_clear() {
    m_loginState = kWaitingForAuth;
}

void TitleUI::onStart() {
    kestro::KRNode::onStart();
    if (MasterDataManager* master = MasterDataManager::getInstance()) {
        master->loadMasterData();
    }
    if (UserDataManager* user = UserDataManager::getInstance()) {
        user->loadUserData();
    }
    if (kestro::KRSoundManager* sound = kestro::KRSoundManager::s_pInstance) {
        sound->bgmPlay(kTitleMusic, true, 1.0f, 1.0f);
    }
    if (DownloadManager* banner = DownloadManager::getInstance()) {
        banner->downloadBanner();
    }
    if (AdManager* ads = AdManager::getInstance()) {
        ads->initInterstitial();
    }
    // The announcements screen belongs to the information screens; a package without its layout
    // starts without it.
    const std::string announce = std::string(kestro::KRResourceManager::kLayoutDirectory) + kAnnounceLayout;
    if (engine::FileUtils::getInstance()->isFileExist(announce) &&
        kestro::KRUIManager::s_pInstance != nullptr) {
        kestro::KRUIManager::s_pInstance->beginDialog(kAnnounceLayout, [] {});
    }
}

void TitleUI::update(float dt) {
    kestro::KRNode::update(dt);
    ApiManager* api = ApiManager::getInstance();
    const bool ready = m_loginState == kWaitingForAuth || m_loginState == kVideoLoggedIn;
    if (!ready || api == nullptr || !api->isAuthSuccess()) {
        return;
    }
    kestro::KRPurchaseManager::create();
    // The node may leave the stage before the answer; the callbacks hold it until then.
    engine::RefPtr<TitleUI> self(this);
    if (m_loginState == kWaitingForAuth && !api->isLoginToday()) {
        // The video login shares the full login's tag: the full one is sent once it has answered.
        m_loginState = kVideoLoginRequested;
        api->requestVideoLogin([self](Json*) { self->m_loginState = kVideoLoggedIn; },
                               [self](Json*) { self->m_loginState = kWaitingForAuth; });
        return;
    }
    m_loginState = kLoginRequested;
    api->requestLogin([self](Json*) { self->m_loginState = kLoggedIn; },
                      [self](Json*) { self->m_loginState = kWaitingForAuth; });
}

bool TitleUI::onRegisterVariable(engine::Ref*, const char* name, engine::Node* node) {
    _setButtonListener(name, node);
    return false;
}

bool TitleUI::onTap(kestro::KRButton* button, engine::Touch*) {
    if (isLocked() || button == nullptr || button->getButtonId() != -1) {
        return true;
    }
    if (m_loginState == kLoggedIn) {
        _openMainMenu();
        return true;
    }
    ApiManager* api = ApiManager::getInstance();
    if (api == nullptr || !api->m_bAuthAnswered || api->isAuthSuccess() ||
        SceneManager::s_pInstance == nullptr) {
        return true;  // still authenticating
    }
    const TutorialManager* tutorial = TutorialManager::getInstance();
    if (tutorial != nullptr && tutorial->isTutorial(kNameRegisteredBit)) {
        engine::RefPtr<TitleUI> self(this);
        SceneManager::s_pInstance->openTwoButtonPopup(
            "", message("MS_OFFLINEMODE_START").c_str(), [self] { self->_openMainMenu(); }, [] {});
    } else {
        SceneManager::s_pInstance->openOneButtonPopup(
            "", message("MS_API_DEFAULT_ERROR").c_str(), [] {}, [] {});
    }
    return true;
}

void TitleUI::_openMainMenu() {
    // The main menu scene is made by the factory the main menu registers with the story state;
    // without one the title stays (one line says so).
    if (GameManager* game = GameManager::getInstance()) {
        game->openMainMenu(kMainMenuFirstLayout);
    }
}
