// The reader's comforts over the story, through the real screen stack with taps, headless: the
// overlay's buttons, the settings dialog with its sliders, the settings as stored and clamped,
// and the backlog coupled to its slider; reference images of each screen.
#include "StoryFixture.h"
#include "data/KRLocalDataManager.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventKeyboard.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/text/Label.h"
#include "engine/ui/ControlSlider.h"
#include "engine/ui/ScrollView.h"
#include "framework/KRSoundManager.h"
#include "framework/KRUIManager.h"
#include "framework/PopupMessage.h"
#include "story/GameHistory.h"
#include "story/GameSetting.h"
#include "story/GameUI.h"
#include "story/StillDisplay.h"
#include "story/StoryEndUI.h"
#include "tests/engine/RenderTestSupport.h"
#include "tests/framework/LayoutTestSupport.h"
#include "tests/support/TempDirectory.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestro_test {
namespace {

using namespace story_fixture;
using kestro::KRUIManager;

// The overlay's buttons along the top edge, by id.
engine::Vec2 overlayButton(int id) {
    return engine::Vec2(70.0f + 100.0f * static_cast<float>(id - 1), 1070.0f);
}
// The settings dialog, centred on the screen: its sliders' tracks run from x 120 to 520.
const float kOpacitySliderY = 768;
const float kVolumeSliderY = 648;
const float kAutoSliderY = 528;
const engine::Vec2 kSlowButton(140, 458);
const engine::Vec2 kNormalButton(320, 458);
const engine::Vec2 kFastButton(500, 458);
const engine::Vec2 kLoadButton(140, 268);
const engine::Vec2 kReverseButton(320, 268);
const engine::Vec2 kQuitButton(500, 268);
const engine::Vec2 kSettingClose(548, 922);
// The confirm button of the two-button popup.
const engine::Vec2 kPopupConfirm(170, 428);
const engine::Vec2 kHistoryClose(570, 1044);

class ReadingComfortTest : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        m_savedWritable = engine::FileUtils::getInstance()->getWritablePath();
        engine::FileUtils::getInstance()->setWritablePath(m_writable.path());
        engine::KeyValueStore::getInstance()->reload();
        engine::AudioEngine::useNullOutput(true);
        ASSERT_TRUE(kestro::KRSoundManager::create());
        createManagers();
        game = GameManager::getInstance();
        for (const char* layout : {"popup_message.ccbi", "game/game_ui.ccbi", "game/game_setting.ccbi",
                                   "game/game_history.ccbi", "game/game_history_text.ccbi"}) {
            kestro::KRResourceManager::s_pInstance->loadCcbi(layout, 1);
        }
    }
    void TearDown() override {
        destroyManagers();
        kestro::KRSoundManager::destroy();
        KRSQLiteUtil::destroy();
        engine::FileUtils::getInstance()->setWritablePath(m_savedWritable);
        engine::KeyValueStore::getInstance()->reload();
        LayoutTest::TearDown();
    }

    // The overlay in the game layer, as the story screen holds it.
    GameUI* showOverlay() {
        auto* overlay = dynamic_cast<GameUI*>(kestro::KRResourceManager::s_pInstance->createNodeFromResource(
            "game/game_ui.ccbi", "ccbi_files/"));
        EXPECT_NE(overlay, nullptr);
        if (overlay != nullptr) {
            KRUIManager::s_pInstance->getGameLayer()->addChild(overlay);
        }
        step(2);
        return overlay;
    }
    // Opens a story and reads `pages` pages of it, as the player reports them.
    void read(int storyId, int pages) {
        ASSERT_TRUE(game->loadGame(storyId));
        for (int i = 1; i < pages; ++i) {
            game->endResourceLoad();
            game->next();
            step(2);
        }
        game->endResourceLoad();
    }
    template <class T>
    static T* topDialog() {
        T* found = nullptr;
        for (engine::Node* child : KRUIManager::s_pInstance->getDialogLayer()->getChildren()) {
            if (auto* dialog = dynamic_cast<T*>(child)) {
                found = dialog;
            }
        }
        return found;
    }
    // Lets a dialog's open or close animation run out.
    static void settle() { step(40); }
    static void drag(const engine::Vec2& from, const engine::Vec2& to, int steps = 8) {
        touchBegan(from);
        step();
        for (int i = 1; i <= steps; ++i) {
            touchMoved(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
            step();
        }
        touchEnded(to);
        step();
    }
    static std::vector<std::string> labelTexts(engine::Node* node) {
        std::vector<std::string> texts;
        for (engine::Node* child : node->getChildren()) {
            if (auto* label = dynamic_cast<engine::Label*>(child)) {
                texts.push_back(label->getString());
            }
        }
        return texts;
    }

    static std::vector<std::string> allTexts(engine::Node* node) {
        std::vector<std::string> texts;
        for (engine::Node* child : node->getChildren()) {
            if (auto* label = dynamic_cast<engine::Label*>(child)) {
                texts.push_back(label->getString());
            }
            for (const std::string& inner : allTexts(child)) {
                texts.push_back(inner);
            }
        }
        return texts;
    }

    // A tap on `button` of the open dialog asks first; the confirmation leaves the story through
    // the end callback, once.
    void expectLeavingAfterConfirmation(const engine::Vec2& button) {
        int left = 0;
        game->startLoadGame([&left] { ++left; });
        tap(button);
        settle();
        ASSERT_NE(topDialog<PopupMessage>(), nullptr);
        EXPECT_EQ(allTexts(topDialog<PopupMessage>())[1], "MS_GAME_END_CONFIRM");
        EXPECT_EQ(left, 0);
        tap(kPopupConfirm);
        settle();
        EXPECT_EQ(left, 1);
    }

    GameManager* game = nullptr;
    TempDirectory m_writable;

private:
    std::string m_savedWritable;
};

TEST_F(ReadingComfortTest, OverlayButtonsActThroughTheStoryState) {
    read(kFivePlain, 2);
    GameUI* overlay = showOverlay();
    ASSERT_NE(overlay, nullptr);

    tap(overlayButton(GameUI::kAuto));
    EXPECT_TRUE(game->isAuto());
    tap(overlayButton(GameUI::kSkip));
    EXPECT_TRUE(game->isSkip());
    // A tap on another button ends skip before its own action.
    tap(overlayButton(GameUI::kAuto));
    EXPECT_TRUE(game->isAuto());
    EXPECT_FALSE(game->isSkip());
    tap(overlayButton(GameUI::kSkip));
    EXPECT_TRUE(game->isSkip());

    // Save: the position is written and the popup says so; skip stopped first.
    tap(overlayButton(GameUI::kSave));
    EXPECT_FALSE(game->isSkip());
    EXPECT_TRUE(game->hasSave());
    step(4);
    auto* popup = topDialog<PopupMessage>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(allTexts(popup), (std::vector<std::string>{"", "MS_SAVE_COMPLETE", "OK", "OK", "Cancel"}));
    touchBegan(engine::Vec2(5, 5));
    touchEnded(engine::Vec2(5, 5));
    settle();
    EXPECT_EQ(topDialog<PopupMessage>(), nullptr);

    // Without a translation the language button stays hidden, and a tap where it would be
    // switches nothing.
    const int language = game->getTransLang();
    tap(overlayButton(GameUI::kLanguage));
    EXPECT_EQ(game->getTransLang(), language);

    // Settings opens the dialog once; with a dialog open it opens nothing more.
    int closed = 0;
    overlay->setSettingClosedFunc([&closed] { ++closed; });
    tap(overlayButton(GameUI::kSettings));
    step(4);
    ASSERT_NE(topDialog<GameSetting>(), nullptr);
    const size_t children = KRUIManager::s_pInstance->getDialogLayer()->getChildrenCount();
    overlay->runButton(GameUI::kSettings);
    step(4);
    EXPECT_EQ(KRUIManager::s_pInstance->getDialogLayer()->getChildrenCount(), children);
    settle();
    tap(kSettingClose);
    settle();
    EXPECT_EQ(topDialog<GameSetting>(), nullptr);
    EXPECT_EQ(closed, 1);

    // Backlog: added to the dialog layer straight away, without a dialog's guard.
    tap(overlayButton(GameUI::kBacklog));
    ASSERT_NE(topDialog<GameHistory>(), nullptr);
    EXPECT_EQ(KRUIManager::s_pInstance->getDialogLayer()->getChildrenCount(), 1u);
    // Its backdrop takes the touches: the overlay under it does not see them.
    tap(overlayButton(GameUI::kAuto));
    EXPECT_FALSE(game->isAuto());
    tap(kHistoryClose);
    step(2);
    EXPECT_EQ(topDialog<GameHistory>(), nullptr);
}

// The desktop keys, given to the real event dispatcher as the windowed shell gives them: each
// does what its button does, from the same state, and nothing while the row is covered.
TEST_F(ReadingComfortTest, DesktopKeysDoWhatTheirButtonsDo) {
    using Key = engine::EventKeyboard::KeyCode;
    read(kFivePlain, 3);
    GameUI* overlay = showOverlay();
    ASSERT_NE(overlay, nullptr);
    int advances = 0;
    overlay->setAdvanceFunc([&advances] { ++advances; });
    engine::EventDispatcher* keys = engine::Director::getInstance()->getEventDispatcher();

    struct Reading {
        bool autoOn, skipOn, settingOpen, historyOpen;
        int advances;
        bool operator==(const Reading&) const = default;
    };
    auto now = [&] {
        return Reading{game->isAuto(), game->isSkip(), topDialog<GameSetting>() != nullptr,
                       topDialog<GameHistory>() != nullptr, advances};
    };
    auto reset = [&] {
        if (keys->isKeyDown(Key::Ctrl)) {
            keys->handleKeyReleased(Key::Ctrl);
        }
        if (GameSetting* setting = topDialog<GameSetting>()) {
            setting->close();
        }
        if (GameHistory* history = topDialog<GameHistory>()) {
            history->close();
        }
        settle();
        game->endAuto();
        advances = 0;
        ASSERT_EQ(KRUIManager::s_pInstance->getDialogLayer()->getChildrenCount(), 0u);
    };
    auto press = [keys](Key key) { return [keys, key] { keys->handleKeyPressed(key); }; };
    auto stroke = [keys](Key key) {
        return [keys, key] {
            keys->handleKeyPressed(key);
            keys->handleKeyReleased(key);
        };
    };
    auto tapAt = [](engine::Vec2 point) { return [point] { tap(point); }; };
    const std::function<void()> nothing = [] {};
    struct Case {
        const char* what;
        std::function<void()> before;
        std::function<void()> key;
        // The button the key stands for; without one, `expected` is what the key must do.
        std::function<void()> button;
        Reading expected;
    };
    const Case cases[] = {
        {"Space advances", nothing, stroke(Key::Space), nullptr, {false, false, false, false, 1}},
        {"Enter advances", nothing, stroke(Key::Enter), nullptr, {false, false, false, false, 1}},
        {"Ctrl held skips", nothing, press(Key::Ctrl), tapAt(overlayButton(GameUI::kSkip)), {}},
        {"Ctrl let go stops skipping",
         press(Key::Ctrl),
         [keys] { keys->handleKeyReleased(Key::Ctrl); },
         nullptr,
         {false, false, false, false, 0}},
        {"A starts auto", nothing, stroke(Key::A), tapAt(overlayButton(GameUI::kAuto)), {}},
        {"A while skipping reads on in auto",
         press(Key::Ctrl),
         stroke(Key::A),
         tapAt(overlayButton(GameUI::kAuto)),
         {}},
        {"A again stops auto",
         tapAt(overlayButton(GameUI::kAuto)),
         stroke(Key::A),
         nullptr,
         {false, false, false, false, 0}},
        {"Page Up opens the backlog",
         nothing,
         stroke(Key::PageUp),
         tapAt(overlayButton(GameUI::kBacklog)),
         {}},
        {"the wheel up opens the backlog",
         nothing,
         press(Key::WheelUp),
         tapAt(overlayButton(GameUI::kBacklog)),
         {}},
        {"Escape opens the settings",
         nothing,
         stroke(Key::Escape),
         tapAt(overlayButton(GameUI::kSettings)),
         {}},
        {"Escape closes the settings",
         tapAt(overlayButton(GameUI::kSettings)),
         stroke(Key::Escape),
         tapAt(kSettingClose),
         {}},
        {"Escape closes the backlog",
         tapAt(overlayButton(GameUI::kBacklog)),
         stroke(Key::Escape),
         tapAt(kHistoryClose),
         {}},
        {"Space under the settings",
         tapAt(overlayButton(GameUI::kSettings)),
         stroke(Key::Space),
         nullptr,
         {false, false, true, false, 0}},
        {"A and Ctrl under the backlog",
         tapAt(overlayButton(GameUI::kBacklog)),
         [keys] {
             keys->handleKeyPressed(Key::A);
             keys->handleKeyPressed(Key::Ctrl);
         },
         nullptr,
         {false, false, false, true, 0}},
        {"Page Down without the backlog",
         nothing,
         stroke(Key::PageDown),
         nullptr,
         {false, false, false, false, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        c.before();
        settle();
        const Reading before = now();
        c.key();
        settle();
        const Reading byKey = now();
        if (!c.button) {
            EXPECT_EQ(byKey, c.expected);
            continue;
        }
        EXPECT_FALSE(byKey == before);
        reset();
        c.before();
        settle();
        c.button();
        settle();
        EXPECT_EQ(byKey, now());
    }
    reset();
}

// Page Up and the wheel scroll an open backlog, as dragging it does; its slider follows.
TEST_F(ReadingComfortTest, PagingKeysScrollAnOpenBacklog) {
    using Key = engine::EventKeyboard::KeyCode;
    read(kLongStory, 40);
    ASSERT_NE(showOverlay(), nullptr);
    engine::EventDispatcher* keys = engine::Director::getInstance()->getEventDispatcher();
    keys->handleKeyPressed(Key::WheelUp);
    step(2);
    GameHistory* history = topDialog<GameHistory>();
    ASSERT_NE(history, nullptr);
    const float newest = history->getScrollValue();
    keys->handleKeyPressed(Key::WheelUp);
    step(2);
    const float notch = history->getScrollValue();
    EXPECT_LT(notch, newest);
    keys->handleKeyPressed(Key::PageUp);
    keys->handleKeyReleased(Key::PageUp);
    step(2);
    EXPECT_LT(history->getScrollValue(), notch);
    EXPECT_NEAR(history->getSlider()->getValue(), history->getScrollValue(), 1e-3f);
    // Far past the start: held at the oldest line.
    for (int i = 0; i < 200; ++i) {
        keys->handleKeyPressed(Key::PageUp);
        keys->handleKeyReleased(Key::PageUp);
    }
    step(2);
    EXPECT_NEAR(history->getScrollValue(), 0.0f, 1e-3f);
    for (int i = 0; i < 400; ++i) {
        keys->handleKeyPressed(Key::WheelDown);
    }
    step(2);
    EXPECT_NEAR(history->getScrollValue(), newest, 1e-3f);
    keys->handleKeyPressed(Key::Escape);
    keys->handleKeyReleased(Key::Escape);
    step(2);
    EXPECT_EQ(topDialog<GameHistory>(), nullptr);
}

TEST_F(ReadingComfortTest, LanguageSwitchShowsTheOtherIndicator) {
    game->setTransAvailable(true);
    game->setTransLang(1);
    read(kFivePlain, 2);
    GameUI* overlay = showOverlay();
    ASSERT_NE(overlay, nullptr);
    engine::Node* jp = nullptr;
    engine::Node* en = nullptr;
    for (engine::Node* child : overlay->getChildren()) {
        if (auto* sprite = dynamic_cast<engine::Sprite*>(child)) {
            (jp == nullptr ? jp : en) = sprite;
        }
    }
    ASSERT_NE(en, nullptr);
    EXPECT_TRUE(jp->isVisible());
    EXPECT_FALSE(en->isVisible());
    tap(overlayButton(GameUI::kLanguage));
    EXPECT_EQ(game->getTransLang(), 2);
    EXPECT_TRUE(game->isRestartDisplay());
    EXPECT_FALSE(jp->isVisible());
    EXPECT_TRUE(en->isVisible());
    tap(overlayButton(GameUI::kLanguage));
    EXPECT_EQ(game->getTransLang(), 1);
    EXPECT_TRUE(jp->isVisible());
}

// The labels of the settings dialog and the backlog are message keys, shown in the language the
// story is read in: the reader's switch in the middle of a chapter reaches the dialogs opened
// after it.
TEST_F(ReadingComfortTest, DialogLabelsFollowTheReadingLanguage) {
    game->setTransAvailable(true);
    game->setTransLang(1);
    read(kFivePlain, 3);
    ASSERT_NE(showOverlay(), nullptr);
    auto contains = [](const std::vector<std::string>& texts, const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    struct Case {
        const char* setting;
        const char* quit;
        const char* backlog;
    };
    for (const Case& c : {Case{"設定", "やめる", "バックログ"}, Case{"Settings", "Quit", "Backlog"},
                          Case{"設定", "やめる", "バックログ"}}) {
        SCOPED_TRACE(c.setting);
        tap(overlayButton(GameUI::kSettings));
        settle();
        ASSERT_NE(topDialog<GameSetting>(), nullptr);
        const std::vector<std::string> texts = allTexts(topDialog<GameSetting>());
        EXPECT_TRUE(contains(texts, c.setting));
        EXPECT_TRUE(contains(texts, c.quit));
        EXPECT_FALSE(contains(texts, "MS_GAME_SETTING_SLOW"));
        tap(kSettingClose);
        settle();
        tap(overlayButton(GameUI::kBacklog));
        step(2);
        ASSERT_NE(topDialog<GameHistory>(), nullptr);
        EXPECT_TRUE(contains(allTexts(topDialog<GameHistory>()), c.backlog));
        tap(kHistoryClose);
        step(2);
        tap(overlayButton(GameUI::kLanguage));
        settle();
    }
    // Without a translation the story shows its primary text, and so do the dialogs.
    game->setTransAvailable(false);
    game->setTransLang(2);
    tap(overlayButton(GameUI::kSettings));
    settle();
    ASSERT_NE(topDialog<GameSetting>(), nullptr);
    EXPECT_TRUE(contains(allTexts(topDialog<GameSetting>()), "設定"));
}

TEST_F(ReadingComfortTest, SettingSlidersApplyAtOnceAndStayInRange) {
    read(kFivePlain, 2);
    GameUI* overlay = showOverlay();
    ASSERT_NE(overlay, nullptr);
    game->setAutoSpeed(1.0f);
    kestro::KRSoundManager::s_pInstance->setMasterVolume(1.0f);
    tap(overlayButton(GameUI::kSettings));
    settle();
    GameSetting* setting = topDialog<GameSetting>();
    ASSERT_NE(setting, nullptr);

    // Dragged well past the left end: the value stops at 0, applied while the dialog is open.
    drag(engine::Vec2(520, kOpacitySliderY), engine::Vec2(-200, kOpacitySliderY));
    EXPECT_FLOAT_EQ(game->getTextOpacity(), 0.0f);
    EXPECT_FLOAT_EQ(KRLocalDataManager::getInstance()->getFloatForKey("TEXT_OPACITY", -1), 0.0f);
    drag(engine::Vec2(520, kVolumeSliderY), engine::Vec2(320, kVolumeSliderY));
    const float volume = kestro::KRSoundManager::s_pInstance->getMasterVolume();
    EXPECT_GT(volume, 0.3f);
    EXPECT_LT(volume, 0.7f);
    EXPECT_FLOAT_EQ(KRLocalDataManager::getInstance()->getFloatForKey("MASTER_VOLUME", -1), volume);
    // And past the right end: 1 at most.
    drag(engine::Vec2(120, kAutoSliderY), engine::Vec2(900, kAutoSliderY));
    EXPECT_FLOAT_EQ(game->getAutoSpeed(), 1.0f);

    // The fixed speeds: the chosen one inactive, and a stored 2.0 is not undone by the slider,
    // which can only show 1.0.
    struct Case {
        engine::Vec2 button;
        float speed;
    };
    for (const Case& c : {Case{kFastButton, 2.0f}, Case{kSlowButton, 0.0f}, Case{kNormalButton, 1.0f},
                          Case{kFastButton, 2.0f}}) {
        tap(c.button);
        step(3);
        EXPECT_FLOAT_EQ(game->getAutoSpeed(), c.speed);
    }
    EXPECT_LT(game->getAutoInterval(), 0.0f);
    tap(kFastButton);  // inactive now: nothing changes
    tap(kSlowButton);
    step(3);
    EXPECT_FLOAT_EQ(game->getAutoSpeed(), 0.0f);
    EXPECT_FLOAT_EQ(game->getAutoInterval(), 3.5f);

    // Reverse: the dialog closes, and only then does the story run backwards.
    tap(kReverseButton);
    EXPECT_FALSE(game->isReverse());
    settle();
    EXPECT_EQ(topDialog<GameSetting>(), nullptr);
    EXPECT_TRUE(game->isReverse());
}

TEST_F(ReadingComfortTest, SettingLoadsTheSavedPositionAfterARestartAndQuits) {
    read(kFivePlain, 3);
    showOverlay();
    tap(overlayButton(GameUI::kSave));
    settle();
    tap(engine::Vec2(5, 5));
    settle();
    game->next();
    step(2);
    game->endResourceLoad();
    ASSERT_EQ(game->getPageId(), 4);

    // The whole game starts again, from what it stored, and the reader is in another story.
    KRUIManager::s_pInstance->getGameLayer()->removeAllChildren();
    destroyManagers();
    KRSQLiteUtil::destroy();
    engine::KeyValueStore::getInstance()->reload();
    createManagers();
    game = GameManager::getInstance();
    read(kPrologue, 1);
    showOverlay();
    tap(overlayButton(GameUI::kSettings));
    settle();
    tap(kLoadButton);
    EXPECT_EQ(game->getStoryId(), kFivePlain);
    EXPECT_EQ(game->getPageId(), 3);
    EXPECT_EQ(game->getPageIdList(), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(game->isRestartDisplay());
    settle();
    EXPECT_EQ(topDialog<GameSetting>(), nullptr);

    // Quit asks first; the confirmation leaves the story through the end callback.
    tap(overlayButton(GameUI::kSettings));
    settle();
    expectLeavingAfterConfirmation(kQuitButton);
}

// The reader's slot may hold a position in a version of the story that this one no longer has.
// Loading it never crashes and never changes what is stored: a story that is gone (or has no
// pages now) loads nothing and the dialog stays; a page that is gone starts the chapter again.
TEST_F(ReadingComfortTest, SettingLoadOfASaveFromAnotherVersionOfTheStory) {
    KRLocalDataManager* settings = KRLocalDataManager::getInstance();
    struct Case {
        const char* what;
        int storyId;
        const char* pages;
        bool loaded;
        std::vector<int> history;
        bool warned;  // the log says the position no longer fits
    };
    const Case cases[] = {
        {"the story is gone", 9999, "[1,2,3]", false, {}, false},
        {"the story has no pages now", kNoPages, "[1]", false, {}, false},
        {"a page read on the way is gone", kFivePlain, "[1,9,3]", true, {1}, true},
        {"the saved page is past the end now", kFivePlain, "[1,2,3,4,5,6]", true, {1}, true},
        {"a page list that is no list", kFivePlain, "oops", true, {1}, false},
        {"the same version", kFivePlain, "[1,2,3]", true, {1, 2, 3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        read(kPrologue, 2);
        GameUI* overlay = showOverlay();
        ASSERT_NE(overlay, nullptr);
        settings->setIntegerForKey("SAVE_STORY_ID", c.storyId);
        settings->setStringForKey("SAVE_PAGE_ID_LIST", c.pages);
        const std::string stored = settings->getStringForKey("SAVE_PAGE_ID_LIST");
        game->setRestartDisplay(false);
        tap(overlayButton(GameUI::kSettings));
        settle();
        ASSERT_NE(topDialog<GameSetting>(), nullptr);
        engine::LogCapture log;
        tap(kLoadButton);
        settle();
        EXPECT_EQ(log.contains("no longer in the story"), c.warned);
        EXPECT_EQ(topDialog<GameSetting>() == nullptr, c.loaded);
        EXPECT_EQ(game->isRestartDisplay(), c.loaded);
        if (c.loaded) {
            EXPECT_EQ(game->getStoryId(), kFivePlain);
            EXPECT_EQ(game->getPageIdList(), c.history);
            EXPECT_NE(game->getCurrentSceneMasterData(), nullptr);
        } else {
            EXPECT_EQ(game->getStoryId(), kPrologue);
            EXPECT_EQ(game->getPageId(), 2);
            tap(kSettingClose);
            settle();
        }
        EXPECT_EQ(settings->getIntegerForKey("SAVE_STORY_ID", 0), c.storyId);
        EXPECT_EQ(settings->getStringForKey("SAVE_PAGE_ID_LIST"), stored);
        KRUIManager::s_pInstance->getGameLayer()->removeAllChildren();
        step(2);
    }
}

TEST_F(ReadingComfortTest, StoredSettingsOutOfRangeAreClampedOnLoad) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* key;
        float stored;
        float loaded;
    };
    const Case cases[] = {
        {"AUTO_SPEED", 7.0f, 2.0f},   {"AUTO_SPEED", -3.0f, 0.0f},   {"AUTO_SPEED", nan, 1.0f},
        {"AUTO_SPEED", 0.25f, 0.25f}, {"TEXT_OPACITY", 4.0f, 1.0f},  {"TEXT_OPACITY", -0.5f, 0.0f},
        {"TEXT_OPACITY", nan, 1.0f},  {"MASTER_VOLUME", 9.0f, 1.0f}, {"MASTER_VOLUME", -1.0f, 0.0f},
        {"MASTER_VOLUME", nan, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
        KRLocalDataManager::getInstance()->setFloatForKey(c.key, c.stored);
        GameManager::destroy();
        kestro::KRSoundManager::destroy();
        ASSERT_TRUE(kestro::KRSoundManager::create());
        GameManager::create();
        game = GameManager::getInstance();
        const std::string key = c.key;
        const float loaded = key == "AUTO_SPEED"     ? game->getAutoSpeed()
                             : key == "TEXT_OPACITY" ? game->getTextOpacity()
                                                     : kestro::KRSoundManager::s_pInstance->getMasterVolume();
        EXPECT_FLOAT_EQ(loaded, c.loaded);
        if (key == "AUTO_SPEED") {
            EXPECT_GE(game->getAutoInterval(), -2.5f);
            EXPECT_LE(game->getAutoInterval(), 3.5f);
        }
        KRLocalDataManager::getInstance()->setFloatForKey(c.key, 1.0f);
    }
}

TEST_F(ReadingComfortTest, BacklogHoldsThePagesReadAndFollowsItsSlider) {
    read(kFivePlain, 5);
    showOverlay();
    tap(overlayButton(GameUI::kBacklog));
    step();
    GameHistory* history = topDialog<GameHistory>();
    ASSERT_NE(history, nullptr);
    engine::ScrollView* view = history->getScrollView();
    ASSERT_NE(view, nullptr);
    auto* text = dynamic_cast<GameHistoryText*>(view->getContainer());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(labelTexts(text), game->getTextHistory());
    EXPECT_EQ(labelTexts(text), (std::vector<std::string>{"Page 1", " - Kai - ", "Page 2", "Page 3", "Page 4",
                                                          " - Aki Mori - "}));
    // Short: the view's own size, the first line at the top.
    EXPECT_EQ(text->getContentSize().height, 920.0f);
    EXPECT_FLOAT_EQ(text->getChildren().front()->getPositionY(), 920.0f - GameHistoryText::kTop);
    // Nothing to scroll: the slider rests at the start.
    EXPECT_FLOAT_EQ(history->getSlider()->getValue(), 0.0f);
    tap(kHistoryClose);
    step(2);

    // A long chapter read to its end: opened at the newest lines with the slider at 1.
    read(kLongStory, 60);
    tap(overlayButton(GameUI::kBacklog));
    step();
    history = topDialog<GameHistory>();
    ASSERT_NE(history, nullptr);
    text = dynamic_cast<GameHistoryText*>(history->getScrollView()->getContainer());
    const std::vector<std::string> lines = labelTexts(text);
    ASSERT_EQ(lines.size(), 60u);
    EXPECT_EQ(lines.front(), "Page 1");
    EXPECT_EQ(lines.back(), "Page 60");
    view = history->getScrollView();
    engine::ControlSlider* slider = history->getSlider();
    GameHistory* fresh = history;
    const engine::Vec2 low = view->minContainerOffset();
    ASSERT_LT(low.y, -500.0f);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, 0.0f);
    EXPECT_FLOAT_EQ(slider->getValue(), 1.0f);

    // The slider moves the view at once ...
    slider->setValue(0.0f);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, low.y);
    slider->setValue(0.5f);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, low.y * 0.5f);
    EXPECT_FLOAT_EQ(fresh->getScrollValue(), 0.5f);
    // ... and a drag of the view moves the slider on the next frame (upwards shows newer lines).
    drag(engine::Vec2(300, 400), engine::Vec2(300, 700));
    for (int frame = 0; frame < 600 && view->isMoving(); ++frame) {
        step();
    }
    ASSERT_FALSE(view->isMoving());
    step();
    const float expected = (view->getContentOffset().y - low.y) / -low.y;
    EXPECT_GT(expected, 0.5f);
    EXPECT_NEAR(slider->getValue(), expected, 1e-4);
    // Dragged by its thumb along the right edge, to the bottom end and beyond.
    ASSERT_NE(slider->getThumbSprite(), nullptr);
    const engine::Vec2 thumb = slider->getThumbSprite()->convertToWorldSpace(
        engine::Vec2(slider->getThumbSprite()->getContentSize().width / 2,
                     slider->getThumbSprite()->getContentSize().height / 2));
    drag(thumb, engine::Vec2(thumb.x, -100));
    EXPECT_FLOAT_EQ(slider->getValue(), 1.0f);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, 0.0f);
}

TEST_F(ReadingComfortTest, BacklogKeepsOnlyTheNewestLinesOfALongSession) {
    auto* text =
        dynamic_cast<GameHistoryText*>(kestro::KRResourceManager::s_pInstance->createNodeFromResource(
            "game/game_history_text.ccbi", "ccbi_files/"));
    ASSERT_NE(text, nullptr);
    std::vector<std::string> lines;
    for (int i = 1; i <= 5000; ++i) {
        lines.push_back("Line " + std::to_string(i));
    }
    text->layoutLines(lines);
    const std::vector<std::string> shown = labelTexts(text);
    ASSERT_EQ(shown.size(), GameHistoryText::kMaxLines);
    EXPECT_EQ(shown.back(), "Line 5000");
    EXPECT_EQ(shown.front(), "Line " + std::to_string(5001 - GameHistoryText::kMaxLines));
    // Nothing at all: no labels, the view's own size.
    text->layoutLines({});
    EXPECT_TRUE(text->getChildren().empty());
    EXPECT_EQ(text->getContentSize().height, 920.0f);
}

TEST_F(ReadingComfortTest, StillViewerStepsThroughTheEpisodesStillsThenMovesOn) {
    // The next screen is not written yet: the shipped popup stands in for it.
    const std::string popup =
        engine::FileUtils::getInstance()->getDataFromFile("ccbi_files/popup_message.ccbi");
    ASSERT_FALSE(popup.empty());
    writeFile(StillDisplay::kNextLayout, popup);
    kestro::KRResourceManager::s_pInstance->loadCcbi(StillDisplay::kNextLayout, 1);
    kestro::KRResourceManager::s_pInstance->loadCcbi("still_display.ccbi", 1);
    auto gameNode = [] {
        const auto& children = KRUIManager::s_pInstance->getGameLayer()->getChildren();
        return children.empty() ? nullptr : children.back();
    };
    struct Case {
        int episode;
        int stills;
    };
    for (const Case c : {Case{4, 3}, Case{1, 0}, Case{99, 0}}) {
        SCOPED_TRACE(c.episode);
        game->setEpisodeId(c.episode);
        SceneManager::s_pInstance->replaceGameNode("still_display.ccbi");
        step(6);
        // Held here: the screen leaves the stage, and is let go, when the next one comes.
        const engine::RefPtr<StillDisplay> display(dynamic_cast<StillDisplay*>(gameNode()));
        ASSERT_TRUE(display);
        for (int shown = 1; shown < c.stills; ++shown) {
            tap(engine::Vec2(320, 568));
            EXPECT_EQ(display->getStillIndex(), shown);
            EXPECT_FALSE(display->isLocked());
        }
        tap(engine::Vec2(320, 568));
        EXPECT_TRUE(display->isLocked());
        // Locked: a second tap before the screen changes does nothing more.
        tap(engine::Vec2(320, 568));
        EXPECT_EQ(display->getStillIndex(), std::max(c.stills, 1));
        step(6);
        EXPECT_NE(dynamic_cast<PopupMessage*>(gameNode()), nullptr);
    }
}

// The story-end dialog: where its buttons are on screen.
const engine::Vec2 kEndNext(320, 588);
const engine::Vec2 kEndAgain(320, 483);
const engine::Vec2 kEndStop(320, 378);

// Without a ticket neither offer reaches the server (the offers with a ticket are tested against
// the reference server); stopping asks first.
TEST_F(ReadingComfortTest, StoryEndWithoutTicketStaysUsableAndStopAsks) {
    kestro::KRResourceManager::s_pInstance->loadCcbi("game/story_end.ccbi", 1);
    read(kFivePlain, 5);
    UserDataManager::getInstance()->getUserStatusData()->setTicketNum(0);
    for (const engine::Vec2& button : {kEndNext, kEndAgain}) {
        engine::RefPtr<kestro::KRNode> dialog(KRUIManager::s_pInstance->beginDialog("game/story_end.ccbi"));
        ASSERT_TRUE(dialog);
        settle();
        engine::LogCapture log;
        tap(button);
        step();
        EXPECT_FALSE(dialog->isLocked());
        EXPECT_EQ(topDialog<StoryEndUI>(), dialog.get());
        EXPECT_FALSE(log.contains("no server client"));
        KRUIManager::s_pInstance->endDialog(dialog.get(), nullptr);
        settle();
    }
    EXPECT_EQ(game->getStoryId(), kFivePlain);

    // Stop asks first; the confirmation leaves the story.
    KRUIManager::s_pInstance->beginDialog("game/story_end.ccbi");
    settle();
    expectLeavingAfterConfirmation(kEndStop);
}

// Layouts are files from outside: one without the members a class binds builds a screen that
// takes its taps and frames without harm.
TEST_F(ReadingComfortTest, LayoutsWithoutTheirMembersDoNoHarm) {
    read(kFivePlain, 2);
    const char* const classes[] = {"GameUI",          "GameSetting", "GameHistory",
                                   "GameHistoryText", "StoryEndUI",  "StillDisplay"};
    for (const char* name : classes) {
        SCOPED_TRACE(name);
        const std::string layout = std::string("bare_") + name + ".ccbi";
        addLayout(layout, std::string(R"({"root": {"class": ")") + name + R"(", "properties": [
            {"name": "contentSize", "type": "Size", "value": [640, 1136]}], "children": [
            {"class": "KRButton", "member": {"target": "root", "name": "krButtonAny"},
             "properties": [{"name": "contentSize", "type": "Size", "value": [640, 1136]}],
             "custom": [{"name": "id", "type": "Integer", "value": 1}]}]}})");
        engine::Node* node =
            kestro::KRResourceManager::s_pInstance->createNodeFromResource(layout.c_str(), "ccbi_files/");
        ASSERT_NE(node, nullptr);
        KRUIManager::s_pInstance->getDialogLayer()->addChild(node);
        step(2);
        tap(engine::Vec2(320, 200));
        step(40);
        KRUIManager::s_pInstance->getDialogLayer()->removeAllChildren();
        step(2);
    }
}

TEST_F(ReadingComfortTest, ReferenceImages) {
    read(kLongStory, 60);
    showOverlay();
    EXPECT_TRUE(rendertest::matchesGolden(drawFrame(), "story_overlay"));
    tap(overlayButton(GameUI::kSettings));
    settle();
    EXPECT_TRUE(rendertest::matchesGolden(drawFrame(), "story_settings"));
    tap(kSettingClose);
    settle();
    tap(overlayButton(GameUI::kBacklog));
    step(2);
    EXPECT_TRUE(rendertest::matchesGolden(drawFrame(), "story_backlog"));
    tap(kHistoryClose);
    step(2);
    kestro::KRResourceManager::s_pInstance->loadCcbi("game/story_end.ccbi", 1);
    KRUIManager::s_pInstance->beginDialog("game/story_end.ccbi");
    settle();
    EXPECT_TRUE(rendertest::matchesGolden(drawFrame(), "story_end"));
}

}  // namespace
}  // namespace kestro_test
