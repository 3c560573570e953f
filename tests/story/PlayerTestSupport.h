// Test support for the story player: the game as kestro-read runs it (the headless GL context,
// the managers in start-up order, the compiled layouts, pictures and sounds of the build), over
// the shipped databases or a small fixture "main.db" put in front of them, optionally with the
// reference server on loopback. Taps go through the touch dispatcher; frames are 1/60 s.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ReaderSession.h"
#include "StoryReader.h"
#include "data/KRSQLiteUtil.h"
#include "engine/math/Vec2.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "framework/KRResourceManager.h"
#include "framework/KRUIManager.h"
#include "story/EpisodeTitle.h"
#include "story/GameMain.h"
#include "story/GameManager.h"
#include "story/GameScene.h"
#include "story/SceneMasterData.h"
#include "tests/data/MasterDataFixture.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TempDirectory.h"

namespace player_test {

// A point of the story screen's tap area clear of the overlay buttons.
const engine::Vec2 kScreenPoint(320, 700);

class PlayerTest : public ::testing::Test {
protected:
    // `server`: start the reference server and log in; otherwise the game's server address
    // leads nowhere (nothing in these tests reaches it).
    explicit PlayerTest(bool server) : m_withServer(server) {}

    void SetUp() override {
        ASSERT_FALSE(m_dir.path().empty());
        m_device = m_dir.path() + "device/";
        std::filesystem::create_directories(m_device);
        engine::FileUtils::getInstance()->setWritablePath(m_device);
        engine::KeyValueStore::getInstance()->reload();
        writePackage();
        std::string server = "http://127.0.0.1:9";
        if (m_withServer) {
            m_server = std::make_unique<kestro_test::ServerProcess>();
            ASSERT_TRUE(m_server->running());
            server = m_server->url("");
        }
        std::string error;
        ASSERT_TRUE(m_session.start({"", m_device, server}, &error)) << error;
        if (m_withServer) {
            ASSERT_TRUE(m_session.logIn("水野", "灯", &error)) << error;
        }
        game = GameManager::getInstance();
        // The story scene's layouts are in the cache before any test listens to the log (the
        // ones no screen has yet are reported as they are loaded).
        for (const char* const* layout = GameScene::kPreloadLayouts; *layout != nullptr; ++layout) {
            kestro::KRResourceManager::s_pInstance->loadCcbi(*layout, 1);
        }
    }
    void TearDown() override { engine::FileUtils::getInstance()->setSearchPaths({}); }

    // Puts package files in front of the build's (a fixture "tmp/main.db"); nothing by default.
    virtual void writePackage() {}

    static GameMain* screen() { return storyread::findStoryScreen(); }
    static kestro::KRNode* dialog() { return storyread::topDialog(); }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            m_session.step();
        }
    }
    bool stepUntil(const std::function<bool()>& done, int seconds = 10) {
        return m_session.stepUntil(done, seconds);
    }

    // Opens the story and starts the story scene; true once its screen is there.
    bool start(int storyId) { return game->loadGame(storyId) && startScene(); }
    bool startScene() {
        game->startGame([this] { ++endCallbacks; });
        return stepUntil([] { return screen() != nullptr; });
    }
    // The title card goes once it takes taps: a tap, then the wipe.
    bool dismissTitleCard() {
        auto* card = dynamic_cast<EpisodeTitle*>(dialog());
        if (card == nullptr || !stepUntil([card] { return !card->isLocked(); })) {
            return false;
        }
        storyread::tapButton(card, -1);
        return stepUntil([] { return dialog() == nullptr; });
    }
    // Until the page is on screen and the player waits for the reader.
    bool waitIdle(int seconds = 10) {
        return stepUntil(
            [this] {
                return screen() != nullptr && screen()->getState() == GameMain::kStateIdle &&
                       game->getLoadState() == GameManager::kLoadStateShown;
            },
            seconds);
    }
    // A tap on the story screen, then its frame.
    void tapScreen() {
        storyread::tapAt(kScreenPoint);
        step();
    }
    int pageId() const { return game->getPageId(); }

    // Writes fixture rows as a table of a fixture "main.db", built in the device folder and put
    // in the package folder in front of the build's when `ship` is called.
    void writeTable(const std::string& table, const fixture::Rows& rows) {
        fixture::writeTable("fixture-main.db", true, table, rows);
    }
    void ship() {
        const std::string package = m_dir.path() + "package/";
        std::filesystem::create_directories(package + "tmp");
        std::filesystem::rename(m_device + "fixture-main.db", package + "tmp/main.db");
        engine::FileUtils::getInstance()->setSearchPaths({package});
    }

    kestro_test::TempDirectory m_dir;
    std::string m_device;
    bool m_withServer;
    std::unique_ptr<kestro_test::ServerProcess> m_server;
    storyread::ReaderSession m_session;
    GameManager* game = nullptr;
    int endCallbacks = 0;
};

}  // namespace player_test
