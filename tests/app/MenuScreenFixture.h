// Test support for the menu screens: the shipped content and layouts, the reference server on
// loopback (a welcome of 40 rubies, no login bonus) with a logged-in player, stories started into
// a recording stand-in scene, and taps on buttons through the touch dispatcher.
#pragma once

#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "data/KRSQLiteUtil.h"
#include "framework/KRButton.h"
#include "menu/MainMenuScene.h"
#include "story/StoryMasterData.h"
#include "tests/app/AppTestSupport.h"
#include "tests/net/ApiFixture.h"

namespace kestro_test {

constexpr int kWelcomeRubies = 40;
constexpr int kRoute = 2;  // a hero's route, chapters 1 to 12 with four endings

class MenuScreenTest : public ApiTest {
protected:
    MenuScreenTest()
        : ApiTest({"--set",
                   std::string("KESTRO_SERVER_CONTENT_DB=") + KESTRO_BINARY_DIR + "/resources/tmp/main.db",
                   "--set", "KESTRO_SERVER_WELCOME_RUBIES=" + std::to_string(kWelcomeRubies), "--set",
                   "KESTRO_SERVER_LOGIN_BONUS=0"}) {}

    void SetUp() override {
        ApiTest::SetUp();
        KRSQLiteUtil::destroy();
        GameApplication application;
        ASSERT_TRUE(application.copyShippedDatabases());
        MasterDataManager::getInstance()->loadMasterData();
        for (int index = 0; index < MainMenuScene::kPreloadedLayoutCount; ++index) {
            const std::string path = std::string("ccbi_files/") + MainMenuScene::kPreloadedLayouts[index];
            if (engine::FileUtils::getInstance()->isFileExist(
                    engine::FileUtils::getInstance()->fullPathForFilename(path))) {
                kestro::KRResourceManager::s_pInstance->loadCcbi(MainMenuScene::kPreloadedLayouts[index], 1);
            }
        }
        GameManager::getInstance()->setGameSceneFactory(
            [this] { return RecordingScene::create("game", &journal); });
        MainMenuScene::registerFactories();
        authenticate();
        // The login brings the status, the page records, the bought choices and the constants.
        Heard& login = listen();
        api()->requestLogin(successInto(login), failureInto(login));
        ASSERT_TRUE(waitAnswered(login));
        ASSERT_EQ(login.successes, 1);
    }

    // Shows `layout` as the full screen and waits until it is on stage.
    template <class T>
    T* showScreen(const char* layout) {
        SceneManager::s_pInstance->replaceGameNode(layout);
        step(4);
        return screen<T>();
    }
    template <class T>
    static T* screen() {
        for (engine::Node* child : kestro::KRUIManager::s_pInstance->getGameLayer()->getChildren()) {
            if (auto* typed = dynamic_cast<T*>(child)) {
                return typed;
            }
        }
        return nullptr;
    }

    static kestro::KRButton* button(engine::Node* root, int id) { return buttonOf(root, id); }
    // Taps the middle of the button with `id` and lets the screen react.
    void tapButton(engine::Node* root, int id) {
        tapButtonOf(root, id);
        step(4);
    }
    // Taps the two-button popup's yes (its left button) or no.
    static void answerPopup(bool yes) {
        const size_t before = popupNodes().size();
        step(40);
        tap({yes ? 200.0f : 440.0f, kConfirmY});
        runUntil([before] { return popupNodes().size() < before; }, 3);
        step(2);
    }

    static void giveRecords(const std::string& rows) {
        engine::JsonPtr list(Json::parse(rows));
        user()->responseUserSceneData(list.get());
    }
    static int storyId(int episode, int chapter, const std::string& name = "") {
        MasterDataManager* master = MasterDataManager::getInstance();
        const StoryMasterData* story = name.empty() ? master->getStoryData(episode, chapter, 0)
                                                    : master->getStoryDataByName(episode, chapter, name);
        EXPECT_NE(story, nullptr) << episode << "/" << chapter << " " << name;
        return story ? story->getStoryId() : 0;
    }
    static std::string record(int story, int clear) {
        return "{\"story_id\":" + std::to_string(story) +
               ",\"page_id\":1,\"choiced_page_id\":0,\"asset_id\":0," +
               "\"asset_num\":0,\"clear_flg\":" + std::to_string(clear) + "}";
    }
    int serverRubies() {
        EXPECT_EQ(call([](auto s, auto f) { api()->requestUserStatus(s, f); }).successes, 1);
        return status()->getRubyNum();
    }
    bool gameStarted() const {
        for (const std::string& entry : journal) {
            if (entry == "begin game") {
                return true;
            }
        }
        return false;
    }
    static std::string text(const char* key) { return MasterDataManager::getInstance()->i18n(key); }

    std::vector<std::string> journal;
};

}  // namespace kestro_test
