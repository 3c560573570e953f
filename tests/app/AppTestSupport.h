// Test support for the application shell: the managers a launch creates, destroyed again in
// the reverse of their order (the screens first, since their exit may still read the managers);
// finding a screen's buttons and tapping them through the touch dispatcher.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "data/KRLocalDataManager.h"
#include "data/KRSQLiteUtil.h"
#include "data/KRTempMemoryManager.h"
#include "data/MasterDataManager.h"
#include "data/SaveManager.h"
#include "data/TutorialManager.h"
#include "data/UserDataManager.h"
#include "engine/input/EventDispatcher.h"
#include "engine/net/HttpClient.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "framework/KRButton.h"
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

// Every button under `node` (itself included), in tree order.
inline void collectButtons(engine::Node* node, std::vector<kestro::KRButton*>& found) {
    if (auto* button = dynamic_cast<kestro::KRButton*>(node)) {
        found.push_back(button);
    }
    for (engine::Node* child : node->getChildren()) {
        collectButtons(child, found);
    }
}

// The first button under `root` with `id`; with `owner`, only one that reports to it (a nested
// part has buttons of its own). A test failure and null when there is none.
inline kestro::KRButton* buttonOf(engine::Node* root, int id,
                                  const kestro::KRButton::Listener* owner = nullptr) {
    std::vector<kestro::KRButton*> found;
    collectButtons(root, found);
    for (kestro::KRButton* candidate : found) {
        if (candidate->getButtonId() == id && (owner == nullptr || candidate->getListener() == owner)) {
            return candidate;
        }
    }
    ADD_FAILURE() << "no button " << id;
    return nullptr;
}

// A finger's tap on the middle of the button with `id` (nothing when there is none); the frames
// that let the screen react are the caller's.
inline void tapButtonOf(engine::Node* root, int id, const kestro::KRButton::Listener* owner = nullptr) {
    kestro::KRButton* target = buttonOf(root, id, owner);
    if (target == nullptr) {
        return;
    }
    const engine::Size size = target->getContentSize();
    const engine::Vec2 point = target->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
    engine::EventDispatcher* touches = engine::Director::getInstance()->getEventDispatcher();
    touches->handleTouchesBegan({1}, {point});
    touches->handleTouchesEnded({1}, {point});
}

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
