// The settings menu and the name entry, driven by taps through the touch dispatcher and typing as
// the desktop shell types, against the reference server on loopback with the shipped content:
// where each settings button leads and what it plays or opens, the first start from the proposed
// names into the prologue, the return from the settings menu, and that every failure leaves the
// player a way on.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/base/Config.h"
#include "engine/base/RefPtr.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventKeyboard.h"
#include "engine/scene/Director.h"
#include "engine/text/Label.h"
#include "engine/ui/EditBox.h"
#include "framework/KRButton.h"
#include "framework/KRSoundManager.h"
#include "menu/CopyRight.h"
#include "menu/HowToPlay.h"
#include "menu/MainMenuScene.h"
#include "menu/MainMenuUI.h"
#include "menu/NameSetting.h"
#include "menu/SettingsUI.h"
#include "menu/TextSizeSetting.h"
#include "shop/DesktopOfferWall.h"
#include "shop/KRTapjoyManager.h"
#include "tests/app/MenuScreenFixture.h"
#include "tests/engine/RenderTestSupport.h"

namespace kestro_test {
namespace {

const char* const kConfirmSound = "se/ket.m4a";
const char* const kCancelSound = "se/but.m4a";

class SettingsScreensTest : public MenuScreenTest {
protected:
    void SetUp() override {
        MenuScreenTest::SetUp();
        engine::AudioEngine::useNullOutput(true);
        ASSERT_TRUE(kestro::KRSoundManager::create());
        ASSERT_TRUE(KRTapjoyManager::create());
    }
    void TearDown() override {
        KRTapjoyManager::destroy();
        kestro::KRSoundManager::destroy();
        MenuScreenTest::TearDown();
    }

    static std::string lastSound() { return kestro::KRSoundManager::s_pInstance->getLastSEFileName(); }
    static std::vector<std::string> trackedEvents() {
        auto* wall = dynamic_cast<DesktopOfferWall*>(KROfferWallSdk::getInstance());
        return wall ? wall->getTrackedEvents() : std::vector<std::string>();
    }

    // The first start as the main menu scene makes it: tutorial flag 1 not set.
    NameSetting* firstStart() {
        TutorialManager::getInstance()->setFlags(0);
        SceneManager::s_pInstance->replaceScene(MainMenuScene::create());
        runUntil([] { return screen<NameSetting>() != nullptr; }, 15);
        return screen<NameSetting>();
    }

    // Taps the field (it takes the keyboard), then types as the windowed shell delivers the
    // keyboard: one text event per chunk, one backspace per key.
    static void tapField(engine::EditBox* field) {
        const engine::Size size = field->getContentSize();
        tap(field->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)));
        step();
    }
    static void clearField(engine::EditBox* field) {
        while (!field->getText().empty()) {
            ASSERT_TRUE(engine::EditBox::deleteBackward());
        }
    }
    static void typeInto(engine::EditBox* field, const std::vector<std::string>& chunks) {
        tapField(field);
        ASSERT_EQ(engine::EditBox::getFocused(), field);
        clearField(field);
        for (const std::string& chunk : chunks) {
            ASSERT_TRUE(engine::EditBox::insertText(chunk));
        }
    }

    // The names the server holds, read back into the status.
    void refreshFromServer() {
        status()->setFirstName("-");
        status()->setLastName("-");
        ASSERT_EQ(call([](auto s, auto f) { api()->requestUserStatus(s, f); }).successes, 1);
    }
};

TEST_F(SettingsScreensTest, SettingsButtonsLeadWhereTheirIdSays) {
    struct Case {
        int id;
        bool (*reached)();   // the screen shown afterwards, or nullptr: the menu stays
        const char* sound;   // "" for none
        const char* urlKey;  // the build setting of the page opened, or nullptr
        const char* event;   // the offer-wall event, or nullptr
    };
    const Case cases[] = {
        {SettingsUI::kNameSetting, [] { return screen<NameSetting>() != nullptr; }, kConfirmSound, nullptr,
         nullptr},
        {SettingsUI::kHowToPlay, [] { return screen<HowToPlay>() != nullptr; }, kConfirmSound, nullptr,
         nullptr},
        {SettingsUI::kTextSize, [] { return screen<TextSizeSetting>() != nullptr; }, kConfirmSound, nullptr,
         nullptr},
        {SettingsUI::kBack, [] { return screen<MainMenuUI>() != nullptr; }, kCancelSound, nullptr, nullptr},
        {SettingsUI::kCopyright, [] { return screen<CopyRight>() != nullptr; }, kConfirmSound, nullptr,
         nullptr},
        {SettingsUI::kFacebook, nullptr, "", "KESTRO_SOCIAL_FACEBOOK_URL", "facebook"},
        {SettingsUI::kTwitter, nullptr, "", "KESTRO_SOCIAL_TWITTER_URL", "twitter"},
        {SettingsUI::kInstagram, nullptr, "", "KESTRO_SOCIAL_INSTAGRAM_URL", "instagram"},
        // A button of an id the menu does not know (the layout's first, renumbered).
        {9, nullptr, "", nullptr, nullptr},
    };
    TutorialManager::getInstance()->setFlags(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto* settings = showScreen<SettingsUI>("settings.ccbi");
        ASSERT_NE(settings, nullptr);
        kestro::KRSoundManager::destroy();
        ASSERT_TRUE(kestro::KRSoundManager::create());
        const std::string opened = readWritableFile("opened_urls.txt");
        const size_t events = trackedEvents().size();
        if (c.id == 9) {
            button(settings, SettingsUI::kNameSetting)->setButtonId(9);
        }

        tapButton(settings, c.id);
        if (c.reached != nullptr) {
            EXPECT_TRUE(runUntil(c.reached, 15));
        } else {
            step(4);
            EXPECT_EQ(screen<SettingsUI>(), settings);
        }
        EXPECT_EQ(lastSound(), c.sound);
        const std::string url = c.urlKey ? engine::Config::getInstance().get(c.urlKey) : "";
        EXPECT_EQ(readWritableFile("opened_urls.txt"), c.urlKey ? opened + url + "\n" : opened);
        const std::vector<std::string> eventsNow = trackedEvents();
        std::vector<std::string> expectedEvents(eventsNow.begin(),
                                                eventsNow.begin() + static_cast<long>(events));
        if (c.event) {
            expectedEvents.push_back(c.event);
        }
        EXPECT_EQ(eventsNow, expectedEvents);
    }
}

TEST_F(SettingsScreensTest, FirstStartProposesTheDefaultNamesAndOnlyStart) {
    NameSetting* entry = firstStart();
    ASSERT_NE(entry, nullptr);
    const std::string first = text("MS_DEFAULT_FIRST_NAME");
    const std::string last = text("MS_DEFAULT_LAST_NAME");
    ASSERT_NE(first, "MS_DEFAULT_FIRST_NAME");
    EXPECT_EQ(status()->getFirstName(), first);
    EXPECT_EQ(status()->getLastName(), last);
    ASSERT_NE(entry->getFirstNameField(), nullptr);
    ASSERT_NE(entry->getLastNameField(), nullptr);
    EXPECT_EQ(entry->getFirstNameField()->getText(), first);
    EXPECT_EQ(entry->getLastNameField()->getText(), last);
    EXPECT_EQ(entry->getFirstNameField()->getTag(), NameSetting::kFirstNameTag);
    EXPECT_EQ(entry->getLastNameField()->getTag(), NameSetting::kLastNameTag);
    EXPECT_EQ(entry->getFirstNameField()->getReturnType(), engine::EditBox::KeyboardReturnType::Done);
    EXPECT_EQ(entry->getFirstNameField()->getContentSize().width, NameSetting::kFieldWidth);
    EXPECT_EQ(entry->getFirstNameField()->getContentSize().height, NameSetting::kFieldHeight);
    EXPECT_NE(entry->getFirstNameField()->getBackground(), nullptr);
    EXPECT_FALSE(button(entry, NameSetting::kBack)->isVisible());
    EXPECT_TRUE(button(entry, NameSetting::kStart)->isVisible());

    // The labels hold message keys in the layout and show their texts.
    std::vector<std::string> shownTexts;
    std::function<void(engine::Node*)> walk = [&](engine::Node* node) {
        if (auto* label = dynamic_cast<engine::Label*>(node)) {
            shownTexts.push_back(label->getString());
        }
        for (engine::Node* child : node->getChildren()) {
            walk(child);
        }
    };
    walk(entry);
    for (const char* key : {"MS_NAME_SETTING_TITLE", "MS_NAME_SETTING_LAST_NAME",
                            "MS_NAME_SETTING_FIRST_NAME", "MS_NAME_SETTING_START"}) {
        EXPECT_NE(std::find(shownTexts.begin(), shownTexts.end(), text(key)), shownTexts.end()) << key;
        EXPECT_EQ(std::find(shownTexts.begin(), shownTexts.end(), key), shownTexts.end()) << key;
    }
}

TEST_F(SettingsScreensTest, TypedNamesGoIntoTheStatusWithEveryKeystrokeUpToTwentyCharacters) {
    NameSetting* entry = firstStart();
    ASSERT_NE(entry, nullptr);
    engine::EditBox* first = entry->getFirstNameField();
    engine::EditBox* last = entry->getLastNameField();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);

    // Each backspace is a keystroke: the status follows the field.
    tapField(last);
    ASSERT_EQ(engine::EditBox::getFocused(), last);
    const std::string lastBefore = last->getText();
    ASSERT_TRUE(engine::EditBox::deleteBackward());
    EXPECT_EQ(status()->getLastName(), last->getText());
    EXPECT_NE(status()->getLastName(), lastBefore);
    EXPECT_EQ(entry->getLastName(), last->getText());

    struct Case {
        engine::EditBox* field;
        std::vector<std::string> chunks;  // what each text event of the keyboard carries
        std::string kept;                 // what the field and the status hold afterwards
    };
    const std::string twenty = "abcdefghijklmnopqrst";
    const Case cases[] = {
        // Letters with accents, one key each.
        {first, {"Z", "o", "\xC3\xA9"}, "Zo\xC3\xA9"},
        // A name in Japanese, committed by the input method in one piece.
        {last, {"\xE6\xA1\x9C\xE4\xBA\x95"}, "\xE6\xA1\x9C\xE4\xBA\x95"},
        // Twenty-five characters typed: the twenty-first on are refused.
        {first, {twenty, "u", "v", "w", "x", "y"}, twenty},
        // Twenty characters of three bytes each fit: characters are counted, not bytes.
        {last, std::vector<std::string>(22, "\xE3\x81\x82"),
         [] {
             std::string a;
             for (int i = 0; i < 20; ++i) {
                 a += "\xE3\x81\x82";
             }
             return a;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept);
        tapField(c.field);
        clearField(c.field);
        std::string typed;
        for (const std::string& chunk : c.chunks) {
            ASSERT_TRUE(engine::EditBox::insertText(chunk));
            const std::string& held = c.field == first ? status()->getFirstName() : status()->getLastName();
            EXPECT_EQ(held, c.field->getText());
        }
        EXPECT_EQ(c.field->getText(), c.kept);
        EXPECT_EQ(c.field == first ? status()->getFirstName() : status()->getLastName(), c.kept);
        EXPECT_EQ(c.field == first ? entry->getFirstName() : entry->getLastName(), c.kept);
    }
}

TEST_F(SettingsScreensTest, StartSendsTheNamesAndOpensThePrologueOnTheServer) {
    NameSetting* entry = firstStart();
    ASSERT_NE(entry, nullptr);
    typeInto(entry->getLastNameField(), {"\xE6\xA1\x9C\xE4\xBA\x95"});
    typeInto(entry->getFirstNameField(), {"Zo\xC3\xA9"});
    ASSERT_FALSE(SaveManager::getInstance()->hasUserSaveData(1));

    tapButton(entry, NameSetting::kStart);
    EXPECT_EQ(lastSound(), kConfirmSound);
    EXPECT_TRUE(entry->isLocked());
    EXPECT_TRUE(TutorialManager::getInstance()->isTutorial(1));
    // Locked, the fields take no more typing.
    EXPECT_EQ(engine::EditBox::getFocused(), nullptr);
    // A second tap while the server works sends nothing more.
    tapButton(entry, NameSetting::kStart);
    ASSERT_TRUE(runUntil([this] { return gameStarted(); }));
    EXPECT_TRUE(popupNodes().empty());
    EXPECT_TRUE(SaveManager::getInstance()->hasUserSaveData(1));
    EXPECT_EQ(GameManager::getInstance()->getEpisodeId(), 1);
    EXPECT_EQ(GameManager::getInstance()->getChapterId(), 1);
    EXPECT_TRUE(GameManager::getInstance()->isAutoSaveEnabled());

    // The server holds the names and the flag.
    TutorialManager::getInstance()->setFlags(0);
    refreshFromServer();
    EXPECT_EQ(status()->getLastName(), "\xE6\xA1\x9C\xE4\xBA\x95");
    EXPECT_EQ(status()->getFirstName(), "Zo\xC3\xA9");
    EXPECT_TRUE(TutorialManager::getInstance()->isTutorial(1));

    // The story's end callback (a quit from the story) leads to a plain main menu.
    GameManager::getInstance()->exitGame();
    EXPECT_TRUE(runUntil([] { return screen<MainMenuUI>() != nullptr; }, 15));
}

TEST_F(SettingsScreensTest, StartFailuresUnlockAndATapTriesAgain) {
    NameSetting* entry = firstStart();
    ASSERT_NE(entry, nullptr);
    const std::string server = api()->getServerHost();

    // The status update fails: the player is told, then the screen is usable again; the flag is
    // set already.
    api()->setServerHost("http://127.0.0.1:1");
    tapButton(entry, NameSetting::kStart);
    ASSERT_TRUE(runUntil([] { return !popupNodes().empty(); }));
    EXPECT_EQ(popups().front().message, text("MS_API_DEFAULT_ERROR"));
    EXPECT_TRUE(entry->isLocked());
    confirmPopup();
    EXPECT_FALSE(entry->isLocked());
    EXPECT_TRUE(TutorialManager::getInstance()->isTutorial(1));
    EXPECT_FALSE(gameStarted());

    // The update goes through but opening the prologue fails: shown once, never asked again by
    // itself, the screen unlocked.
    api()->setServerHost(server);
    ASSERT_TRUE(m_server.queueFault(R"({"fault":"delay","delay_ms":0})"));
    ASSERT_TRUE(m_server.queueFault(R"({"fault":"http","code":500})"));
    tapButton(entry, NameSetting::kStart);
    ASSERT_TRUE(runUntil([] { return !popupNodes().empty(); }));
    EXPECT_EQ(pendingFaults(), 0);
    confirmPopup();
    step(120);
    DesktopPlatform::drainMainThreadQueue();
    step(60);
    EXPECT_TRUE(popupNodes().empty());
    EXPECT_FALSE(entry->isLocked());
    EXPECT_FALSE(gameStarted());
    EXPECT_FALSE(SaveManager::getInstance()->hasUserSaveData(1));

    // Once the server answers, a tap starts the prologue.
    tapButton(entry, NameSetting::kStart);
    ASSERT_TRUE(runUntil([this] { return gameStarted(); }));
    EXPECT_EQ(GameManager::getInstance()->getEpisodeId(), 1);
}

TEST_F(SettingsScreensTest, FromTheSettingsTheStoredNamesAndOnlyBackWhichAlwaysReturns) {
    TutorialManager::getInstance()->setFlags(1);
    status()->setLastName("\xE4\xBD\x90\xE8\x97\xA4");               // a last name in Japanese
    status()->setFirstName("\xE3\x81\xAF\xE3\x81\xAA\xE3\x81\x93");  // and a first name
    const std::string server = api()->getServerHost();
    struct Case {
        bool online;
        std::string firstName;
    };
    for (const Case& c : {Case{true, "Mila"}, Case{false,
                                                   "Ren\xC3\xA9"
                                                   "e"}}) {
        SCOPED_TRACE(c.firstName);
        auto* settings = showScreen<SettingsUI>("settings.ccbi");
        ASSERT_NE(settings, nullptr);
        const std::string storedFirst = status()->getFirstName();
        tapButton(settings, SettingsUI::kNameSetting);
        ASSERT_TRUE(runUntil([] { return screen<NameSetting>() != nullptr; }, 15));
        NameSetting* entry = screen<NameSetting>();
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->getFirstNameField()->getText(), storedFirst);
        EXPECT_EQ(entry->getLastNameField()->getText(), "\xE4\xBD\x90\xE8\x97\xA4");
        EXPECT_TRUE(button(entry, NameSetting::kBack)->isVisible());
        EXPECT_FALSE(button(entry, NameSetting::kStart)->isVisible());
        typeInto(entry->getFirstNameField(), {c.firstName});

        api()->setServerHost(c.online ? server : "http://127.0.0.1:1");
        tapButton(entry, NameSetting::kBack);
        EXPECT_EQ(lastSound(), kCancelSound);
        // Offline too, without a message: the update of the names is not worth one.
        ASSERT_TRUE(runUntil([] { return screen<SettingsUI>() != nullptr; }));
        EXPECT_TRUE(popupNodes().empty());
        // The name stays with the player either way.
        EXPECT_EQ(status()->getFirstName(), c.firstName);
    }
    // The one sent while offline goes with the next update that succeeds.
    api()->setServerHost(server);
    ASSERT_EQ(call([](auto s, auto f) { api()->requestUserStatusUpdate(s, f); }).successes, 1);
    refreshFromServer();
    EXPECT_EQ(status()->getFirstName(),
              "Ren\xC3\xA9"
              "e");
}

TEST_F(SettingsScreensTest, BlankNamesKeepTheNameTheScreenOpenedWith) {
    struct Case {
        bool firstStart;
        std::vector<std::string> typed;  // into the first-name field
        std::string kept;                // "" for the name the screen opened with
    };
    const Case cases[] = {
        {true, {}, ""},                                               // emptied: the default name
        {true, {" ", " ", " "}, ""},                                  // spaces only
        {false, {"\xE3\x80\x80"}, ""},                                // an ideographic space only
        {false, {"\t", "\x7F"}, ""},                                  // control characters only
        {false, {" ", "Aki", " "}, "Aki"},                            // spaces around a name go
        {false, {"\xE3\x80\x80", "Aki Mae", "\xC2\xA0"}, "Aki Mae"},  // spaces inside stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept + (c.firstStart ? " first start" : " from the settings"));
        NameSetting* entry = nullptr;
        if (c.firstStart) {
            entry = firstStart();
        } else {
            TutorialManager::getInstance()->setFlags(1);
            status()->setFirstName("Yuna");
            entry = showScreen<NameSetting>("name_setting.ccbi");
        }
        ASSERT_NE(entry, nullptr);
        // Held: the screen may be replaced, and let go, before its field is looked at.
        const engine::RefPtr<NameSetting> keep(entry);
        const std::string opened = entry->getFirstNameField()->getText();
        typeInto(entry->getFirstNameField(), c.typed);
        tapButton(entry, c.firstStart ? NameSetting::kStart : NameSetting::kBack);
        const std::string expected = c.kept.empty() ? opened : c.kept;
        EXPECT_EQ(status()->getFirstName(), expected);
        EXPECT_EQ(entry->getFirstNameField()->getText(), expected);
        ASSERT_TRUE(
            runUntil([this, &c] { return c.firstStart ? gameStarted() : screen<SettingsUI>() != nullptr; }));
        step(8);  // the switch to the story is over
        journal.clear();
        GameManager::getInstance()->setAutoSaveEnabled(false);
    }
}

TEST_F(SettingsScreensTest, BackKeyLeavesAsTheBackButtonsDoButNotTheFirstStart) {
    auto pressEscape = [] {
        engine::EventDispatcher* keys = engine::Director::getInstance()->getEventDispatcher();
        keys->handleKeyPressed(engine::EventKeyboard::KeyCode::Escape);
        keys->handleKeyReleased(engine::EventKeyboard::KeyCode::Escape);
    };
    TutorialManager::getInstance()->setFlags(1);
    ASSERT_NE(showScreen<SettingsUI>("settings.ccbi"), nullptr);
    pressEscape();
    EXPECT_TRUE(runUntil([] { return screen<MainMenuUI>() != nullptr; }, 15));
    EXPECT_EQ(lastSound(), kCancelSound);

    step(4);
    ASSERT_NE(showScreen<NameSetting>("name_setting.ccbi"), nullptr);
    pressEscape();
    EXPECT_TRUE(runUntil([] { return screen<SettingsUI>() != nullptr; }, 15));

    // The first start has no way back: the name entry stays, usable.
    NameSetting* entry = firstStart();
    ASSERT_NE(entry, nullptr);
    kestro::KRSoundManager::destroy();
    ASSERT_TRUE(kestro::KRSoundManager::create());
    pressEscape();
    step(10);
    EXPECT_EQ(screen<NameSetting>(), entry);
    EXPECT_FALSE(entry->isLocked());
    EXPECT_EQ(lastSound(), "");
}

TEST_F(SettingsScreensTest, ReferenceImages) {
    TutorialManager::getInstance()->setFlags(1);
    ASSERT_NE(showScreen<SettingsUI>("settings.ccbi"), nullptr);
    step(30);
    EXPECT_TRUE(rendertest::matchesGolden(drawFrame(), "menu_settings"));

    ASSERT_NE(firstStart(), nullptr);
    step(30);
    EXPECT_TRUE(rendertest::matchesGolden(drawFrame(), "menu_name_setting"));
}

}  // namespace
}  // namespace kestro_test
