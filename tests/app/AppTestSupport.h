// Test support for the application shell: the managers a launch creates, destroyed again in
// the reverse of their order (the screens first, since their exit may still read the managers).
#pragma once

#include "data/KRLocalDataManager.h"
#include "data/KRSQLiteUtil.h"
#include "data/KRTempMemoryManager.h"
#include "data/MasterDataManager.h"
#include "data/SaveManager.h"
#include "data/TutorialManager.h"
#include "data/UserDataManager.h"
#include "engine/net/HttpClient.h"
#include "engine/scene/Layer.h"
#include "framework/KRCameraManager.h"
#include "framework/KRSoundManager.h"
#include "framework/KRUIManager.h"
#include "framework/SceneManager.h"
#include "net/ApiManager.h"
#include "net/DownloadManager.h"
#include "shop/AdManager.h"
#include "shop/KRPurchaseManager.h"
#include "shop/KRTapjoyManager.h"
#include "story/GameManager.h"

namespace kestro_test {

inline void destroyLaunchedManagers() {
    if (kestro::KRUIManager* ui = kestro::KRUIManager::s_pInstance) {
        ui->getDialogLayer()->removeAllChildren();
        ui->getGameLayer()->removeAllChildren();
    }
    kestro::KRPurchaseManager::destroy();
    KRTapjoyManager::destroy();
    AdManager::destroy();
    DownloadManager::destroy();
    UserDataManager::destroy();
    ApiManager::destroy();
    engine::HttpClient::destroyInstance();
    SaveManager::destroy();
    TutorialManager::destroy();
    MasterDataManager::destroy();
    GameManager::destroy();
    kestro::KRCameraManager::destroy();
    kestro::KRSoundManager::destroy();
    KRLocalDataManager::destroy();
    KRTempMemoryManager::destroy();
    KRSQLiteUtil::destroy();
    SceneManager::destroy();
}

}  // namespace kestro_test
