// Test support for the story player's pieces: the screen stack on headless GL with the game's
// loader registry, the shipped layouts of the text window, characters and the question panel,
// and the managers they read (settings in a temporary writable folder, master data, the
// player's status, tutorial flags, the story state).
#pragma once

#include <string>
#include <vector>

#include "data/KRLocalDataManager.h"
#include "data/MasterDataManager.h"
#include "data/TutorialManager.h"
#include "data/UserDataManager.h"
#include "data/UserStatusData.h"
#include "engine/scene/Node.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "framework/KRResourceManager.h"
#include "story/GameManager.h"
#include "tests/framework/LayoutTestSupport.h"
#include "tests/support/TempDirectory.h"

namespace kestro_test {

class StoryScreenTest : public LayoutTest {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_writable.path().empty());
        engine::FileUtils::getInstance()->setWritablePath(m_writable.path());
        engine::KeyValueStore::getInstance()->reload();
        LayoutTest::SetUp();
        ASSERT_TRUE(KRLocalDataManager::create());
        ASSERT_TRUE(TutorialManager::create());
        ASSERT_TRUE(GameManager::create());
        ASSERT_TRUE(MasterDataManager::create());
        ASSERT_TRUE(UserDataManager::create());
        // The game's own layouts, read from the build's resource folder.
        for (const char* layout : {"game/game_text.ccbi", "game/character.ccbi", "game/choice_item.ccbi",
                                   "game/question.ccbi", "popup_message.ccbi"}) {
            kestro::KRResourceManager::s_pInstance->loadCcbi(layout, 1);
        }
        step(2);  // the screen stack is on stage
    }
    void TearDown() override {
        // The layouts on stage go first: their exit may still read the managers.
        for (engine::Node* node : m_shown) {
            node->removeFromParent();
        }
        m_shown.clear();
        UserDataManager::destroy();
        MasterDataManager::destroy();
        GameManager::destroy();
        TutorialManager::destroy();
        KRLocalDataManager::destroy();
        LayoutTest::TearDown();
    }

    // Puts `node` on stage until the test ends.
    void addToStage(engine::Node* node) {
        scene()->addChild(node);
        m_shown.push_back(node);
    }
    // A fresh node tree of a shipped layout, of class T (nullptr, with a test failure, otherwise).
    template <class T>
    static T* build(const char* layout) {
        engine::Node* node =
            kestro::KRResourceManager::s_pInstance->createNodeFromResource(layout, "ccbi_files/");
        auto* typed = dynamic_cast<T*>(node);
        EXPECT_NE(typed, nullptr) << layout;
        return typed;
    }
    // The same, put on stage.
    template <class T>
    T* show(const char* layout) {
        T* node = build<T>(layout);
        if (node != nullptr) {
            addToStage(node);
        }
        return node;
    }
    static UserStatusData* status() { return UserDataManager::getInstance()->getUserStatusData(); }

private:
    TempDirectory m_writable;
    std::vector<engine::Node*> m_shown;  // children of the stage, which holds them
};

}  // namespace kestro_test
