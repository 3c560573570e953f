// The main menu, the save menu and the hero and episode screens, driven by taps through the touch
// dispatcher against the reference server on loopback with the shipped content: which buttons are
// open, where each tap leads, what the server is asked and what it costs, and that every failure
// leaves the screen usable.
#include <functional>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "data/KRSQLiteUtil.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/RefPtr.h"
#include "engine/text/Label.h"
#include "framework/KRButton.h"
#include "framework/KRSoundManager.h"
#include "menu/CharacterDetailUI.h"
#include "menu/CharacterSelectUI.h"
#include "menu/EpisodeMenu.h"
#include "menu/LastEpisode.h"
#include "menu/MainMenuScene.h"
#include "menu/MainMenuUI.h"
#include "menu/NameSetting.h"
#include "menu/SaveMenu.h"
#include "menu/SettingsUI.h"
#include "shop/ConsumeTicket.h"
#include "shop/KRPurchaseManager.h"
#include "shop/ShopContent.h"
#include "shop/ShopUI.h"
#include "story/StoryMasterData.h"
#include "tests/app/MenuScreenFixture.h"
#include "tests/engine/RenderTestSupport.h"
#include "tests/net/ApiFixture.h"

namespace kestro_test {
namespace {

using MenuScreensTest = MenuScreenTest;

TEST_F(MenuScreensTest, SceneShowsMainMenuNameEntryOrItsBeginScreen) {
    // First run: the name entry is asked for instead of the main menu.
    SceneManager::s_pInstance->startWithScene(MainMenuScene::create());
    step(6);
    EXPECT_EQ(screen<MainMenuUI>(), nullptr);

    TutorialManager::getInstance()->setFlags(1);
    SceneManager::s_pInstance->replaceScene(MainMenuScene::create());
    step(8);
    EXPECT_NE(screen<MainMenuUI>(), nullptr);

    // A story's end comes back through the story state's factory to the screen it names.
    GameManager::getInstance()->setEpisodeId(kRoute);
    SceneManager::s_pInstance->replaceScene(MainMenuScene::createShowing("episode.ccbi"));
    step(8);
    EXPECT_EQ(screen<MainMenuUI>(), nullptr);
    EXPECT_NE(screen<EpisodeMenu>(), nullptr);
}

TEST_F(MenuScreensTest, MenuMusicStartsOnceAndKeepsPlayingAcrossVisits) {
    engine::AudioEngine::useNullOutput(true);
    ASSERT_TRUE(kestro::KRSoundManager::create());
    kestro::KRSoundManager* sound = kestro::KRSoundManager::s_pInstance;
    TutorialManager::getInstance()->setFlags(1);
    SceneManager::s_pInstance->startWithScene(MainMenuScene::create());
    step(6);
    EXPECT_EQ(sound->getBGMFileName(), MainMenuScene::kBgmFile);
    step(120);  // the fade-in is over
    ASSERT_FALSE(sound->isBGMBusy());

    // Back from a story to the hero page: the piece goes on, no new fade.
    SceneManager::s_pInstance->replaceScene(MainMenuScene::createShowing("character_explanation.ccbi"));
    step(8);
    EXPECT_NE(screen<CharacterDetailUI>(), nullptr);
    EXPECT_EQ(sound->getBGMFileName(), MainMenuScene::kBgmFile);
    EXPECT_FALSE(sound->isBGMBusy());

    // Another piece playing: the menu asks for its own again.
    sound->bgmPlay("bgm/title.m4a", true, 0.0f, 1.0f);
    step(2);
    SceneManager::s_pInstance->replaceScene(MainMenuScene::create());
    step(8);
    EXPECT_EQ(sound->getBGMFileName(), MainMenuScene::kBgmFile);
    kestro::KRSoundManager::destroy();
}

TEST_F(MenuScreensTest, MainMenuCurrenciesCountdownAndButtonStates) {
    auto* menu = showScreen<MainMenuUI>("mainmenu.ccbi");
    ASSERT_NE(menu, nullptr);
    // A fresh install: no save for the last played episode, no single-slot save, not the Amazon
    // platform.
    EXPECT_FALSE(button(menu, MainMenuUI::kStoryReset)->isActive());
    EXPECT_FALSE(button(menu, MainMenuUI::kManualSave)->isActive());
    EXPECT_FALSE(button(menu, MainMenuUI::kRestore)->isVisible());
    EXPECT_TRUE(button(menu, MainMenuUI::kPrologue)->isActive());

    struct Case {
        int tickets;
        bool panelShown;
    };
    for (const Case& c : {Case{2, false}, Case{5, false}, Case{1, true}, Case{0, true}}) {
        status()->setTicketNum(c.tickets);
        step(30);  // past the 0.3 s rewrite
        std::vector<engine::Label*> labels;
        std::function<void(engine::Node*)> walk = [&](engine::Node* node) {
            if (auto* label = dynamic_cast<engine::Label*>(node)) {
                labels.push_back(label);
            }
            for (engine::Node* child : node->getChildren()) {
                walk(child);
            }
        };
        walk(menu);
        engine::Label* ticketNum = nullptr;
        engine::Label* remaining = nullptr;
        for (engine::Label* label : labels) {
            if (label->getString() == std::to_string(c.tickets) && ticketNum == nullptr) {
                ticketNum = label;
            }
            if (label->getString().size() == 8 && label->getString()[2] == ':' &&
                label->getString()[5] == ':') {
                remaining = label;
            }
        }
        EXPECT_NE(ticketNum, nullptr) << c.tickets;
        ASSERT_NE(remaining, nullptr);
        EXPECT_EQ(remaining->getParent()->isVisible(), c.panelShown) << c.tickets;
        if (c.panelShown) {
            EXPECT_EQ(remaining->getString(), user()->getRemainingTimeText());
        }
    }
}

TEST_F(MenuScreensTest, MainMenuTapsLeadToTheirScreens) {
    auto* menu = showScreen<MainMenuUI>("mainmenu.ccbi");
    ASSERT_NE(menu, nullptr);
    // Settings, and back from there.
    tapButton(menu, MainMenuUI::kSettings);
    step(2);
    auto* settings = screen<SettingsUI>();
    ASSERT_NE(settings, nullptr);
    tapButton(settings, SettingsUI::kBack);
    step(2);
    menu = screen<MainMenuUI>();
    ASSERT_NE(menu, nullptr);

    // The shop opens on its ruby tab (the store has described the products) and closes again.
    MasterDataManager::getInstance()->applyProductDetails({}, "1");
    ShopUI::s_defaultShopType = ShopContent::kTabExchange;
    tapButton(menu, MainMenuUI::kShop);
    ShopUI* shop = nullptr;
    for (engine::Node* child : kestro::KRUIManager::s_pInstance->getDialogLayer()->getChildren()) {
        shop = shop ? shop : dynamic_cast<ShopUI*>(child);
    }
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->getShownTab(), ShopContent::kTabRuby);
    tapButton(shop, 1);
    EXPECT_TRUE(kestro::KRUIManager::s_pInstance->getDialogLayer()->getChildren().empty());

    // The save menu with neither save: both resume buttons closed, a tap starts nothing.
    tapButton(menu, MainMenuUI::kSaveMenu);
    step(40);
    SaveMenu* saves = nullptr;
    for (engine::Node* child : kestro::KRUIManager::s_pInstance->getDialogLayer()->getChildren()) {
        saves = saves ? saves : dynamic_cast<SaveMenu*>(child);
    }
    ASSERT_NE(saves, nullptr);
    // Held here so that it can be looked at once its dialog has closed and let it go.
    engine::RefPtr<SaveMenu> keepSaves(saves);
    EXPECT_FALSE(button(saves, SaveMenu::kAutoSave)->isActive());
    EXPECT_FALSE(button(saves, SaveMenu::kManualSave)->isActive());
    tapButton(saves, SaveMenu::kAutoSave);
    tapButton(saves, SaveMenu::kManualSave);
    EXPECT_FALSE(gameStarted());
    tapButton(saves, SaveMenu::kClose);
    step(40);
    EXPECT_EQ(saves->getParent(), nullptr);

    tapButton(menu, MainMenuUI::kCharacters);
    step(3);
    auto* select = screen<CharacterSelectUI>();
    ASSERT_NE(select, nullptr);
    tapButton(select, kRoute);
    step(3);
    EXPECT_EQ(GameManager::getInstance()->getEpisodeId(), kRoute);
    auto* detail = screen<CharacterDetailUI>();
    ASSERT_NE(detail, nullptr);
    tapButton(detail, CharacterDetailUI::kBack);
    step(3);
    ASSERT_NE(screen<CharacterSelectUI>(), nullptr);
    tapButton(screen<CharacterSelectUI>(), CharacterSelectUI::kBack);
    step(3);
    EXPECT_NE(screen<MainMenuUI>(), nullptr);
}

TEST_F(MenuScreensTest, PrologueOpensOnTheServerThenStarts) {
    auto* menu = showScreen<MainMenuUI>("mainmenu.ccbi");
    ASSERT_NE(menu, nullptr);
    ASSERT_FALSE(SaveManager::getInstance()->hasUserSaveData(1));
    tapButton(menu, MainMenuUI::kPrologue);
    ASSERT_TRUE(runUntil([this] { return gameStarted(); }));
    EXPECT_TRUE(SaveManager::getInstance()->hasUserSaveData(1));
    EXPECT_EQ(GameManager::getInstance()->getEpisodeId(), 1);
    EXPECT_TRUE(GameManager::getInstance()->isAutoSaveEnabled());
}

TEST_F(MenuScreensTest, RouteStartOfflineUnlocksThenStartsOnceOnline) {
    GameManager::getInstance()->setEpisodeId(kRoute);
    auto* detail = showScreen<CharacterDetailUI>("character_explanation.ccbi");
    ASSERT_NE(detail, nullptr);
    const std::string server = api()->getServerHost();
    api()->setServerHost("http://127.0.0.1:1");

    tapButton(detail, CharacterDetailUI::kStart);
    ASSERT_TRUE(runUntil([] { return !popupNodes().empty(); }));
    EXPECT_EQ(popups().front().message, text("MS_API_DEFAULT_ERROR"));
    confirmPopup();
    // Dismissed once, the error stays away: nothing is asked again by itself.
    step(120);
    DesktopPlatform::drainMainThreadQueue();
    step(60);
    EXPECT_TRUE(popupNodes().empty());
    EXPECT_FALSE(detail->isLocked());
    EXPECT_FALSE(gameStarted());

    // Back online, a further tap opens the route on the server and starts it.
    api()->setServerHost(server);
    tapButton(detail, CharacterDetailUI::kStart);
    ASSERT_TRUE(runUntil([this] { return gameStarted(); }));
    EXPECT_TRUE(SaveManager::getInstance()->hasUserSaveData(kRoute));
    EXPECT_EQ(GameManager::getInstance()->getEpisodeId(), kRoute);
    EXPECT_EQ(GameManager::getInstance()->getChapterId(), 1);
}

TEST_F(MenuScreensTest, DetailShowsOnlyItsHeroAndKeepsEndingsClosedUntilOneIsOpen) {
    GameManager::getInstance()->setEpisodeId(kRoute);
    auto* detail = showScreen<CharacterDetailUI>("character_explanation.ccbi");
    ASSERT_NE(detail, nullptr);
    // The four hero nodes, in layout order: only the route's own is shown.
    std::vector<engine::Node*> heroes;
    for (engine::Node* child : detail->getChildren()) {
        if (child->getChildrenCount() == 4 && dynamic_cast<kestro::KRButton*>(child) == nullptr) {
            heroes.push_back(child);
        }
    }
    ASSERT_EQ(heroes.size(), 4u);
    for (size_t hero = 0; hero < heroes.size(); ++hero) {
        EXPECT_EQ(heroes[hero]->isVisible(), static_cast<int>(hero) == kRoute - 2) << hero;
    }
    tapButton(detail, CharacterDetailUI::kEndings);
    ASSERT_TRUE(runUntil([] { return !popupNodes().empty(); }));
    EXPECT_EQ(popups().front().message, text("MS_STILL_UNLOCKED"));
    EXPECT_TRUE(detail->isLocked());
    confirmPopup();
    EXPECT_FALSE(detail->isLocked());
    EXPECT_EQ(screen<CharacterDetailUI>(), detail);

    // Any one of the endings read (here the twins ending, third in the order tried) opens the list.
    giveRecords("[" + record(storyId(kRoute, 12, "twins"), 1) + "]");
    tapButton(detail, CharacterDetailUI::kEndings);
    step(4);
    EXPECT_TRUE(popupNodes().empty());
    EXPECT_NE(screen<LastEpisode>(), nullptr);
}

TEST_F(MenuScreensTest, ChapterButtonsOpenOneAfterAnother) {
    // Chapters 1 to 3 of the route completed.
    giveRecords("[" + record(storyId(kRoute, 1), 1) + "," + record(storyId(kRoute, 2), 1) + "," +
                record(storyId(kRoute, 3), 1) + "]");
    ASSERT_FALSE(user()->isOwnEpisode(kRoute));
    GameManager::getInstance()->setEpisodeId(kRoute);
    auto* menu = showScreen<EpisodeMenu>("episode.ccbi");
    ASSERT_NE(menu, nullptr);
    for (int chapter = 1; chapter <= 12; ++chapter) {
        EXPECT_EQ(button(menu, chapter)->isActive(), chapter <= 4) << "chapter " << chapter;
    }
    // A closed chapter ignores the tap; an open one starts and comes back to the chapters.
    tapButton(menu, 5);
    EXPECT_FALSE(gameStarted());
    tapButton(menu, 4);
    ASSERT_TRUE(runUntil([this] { return gameStarted(); }));
    EXPECT_EQ(GameManager::getInstance()->getChapterId(), 4);
}

TEST_F(MenuScreensTest, EndingChapterGoesToTheEndingsOnlyOnceItsStoryIsOpen) {
    GameManager::getInstance()->setEpisodeId(kRoute);
    struct Case {
        bool open;
        bool endingsShown;
    };
    // The closed ending last: its dialog, once closed, starts the ending.
    for (const Case& c : {Case{true, true}, Case{false, false}}) {
        giveRecords(c.open ? "[" + record(storyId(kRoute, 12), 0) + "]" : "[]");
        auto* menu = showScreen<EpisodeMenu>("episode.ccbi");
        ASSERT_NE(menu, nullptr);
        button(menu, 12)->setActive(true, false);
        tapButton(menu, 12);
        step(4);
        EXPECT_EQ(screen<LastEpisode>() != nullptr, c.endingsShown) << c.open;
        if (!c.endingsShown) {
            // The ending-ticket dialog asks for the ending's ticket; the menu waits for it.
            ConsumeTicket* dialog = nullptr;
            for (engine::Node* child : kestro::KRUIManager::s_pInstance->getDialogLayer()->getChildren()) {
                dialog = dialog ? dialog : dynamic_cast<ConsumeTicket*>(child);
            }
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->getAssetCategory(), ConsumeTicket::kCategoryEndingTicket);
            EXPECT_TRUE(menu->isLocked());
            EXPECT_FALSE(gameStarted());
            kestro::KRUIManager::s_pInstance->endDialog(dialog, nullptr);
            ASSERT_TRUE(runUntil([this] { return gameStarted(); }));
            EXPECT_EQ(GameManager::getInstance()->getChapterId(), 12);
        }
    }
}

TEST_F(MenuScreensTest, PaidEndingIsBoughtOnceWithRubiesThenPlays) {
    GameManager::getInstance()->setEpisodeId(kRoute);
    auto* endings = showScreen<LastEpisode>("last_episode.ccbi");
    ASSERT_NE(endings, nullptr);
    EXPECT_FALSE(GameManager::getInstance()->isAutoSaveEnabled());
    const int price =
        static_cast<int>(MasterDataManager::getInstance()->getFloatConstant("LAST_EPISODE_RUBY_NUM"));
    ASSERT_GT(price, 0);
    ASSERT_EQ(serverRubies(), kWelcomeRubies);

    // Declined: nothing spent, usable again.
    tapButton(endings, LastEpisode::kHappyEnd);
    ASSERT_TRUE(runUntil([] { return !popupNodes().empty(); }));
    EXPECT_EQ(popups().front().message, text("MS_OPEN_STORY"));
    answerPopup(false);
    EXPECT_FALSE(endings->isLocked());
    EXPECT_EQ(serverRubies(), kWelcomeRubies);

    // Accepted: the server takes the price once; the ending is not started by the purchase.
    tapButton(endings, LastEpisode::kHappyEnd);
    ASSERT_TRUE(runUntil([] { return !popupNodes().empty(); }));
    answerPopup(true);
    ASSERT_TRUE(runUntil([] { return !popupNodes().empty(); }));
    EXPECT_EQ(popups().front().message, text("MS_OPEN_STORY_COMPLETE"));
    confirmPopup();
    EXPECT_FALSE(gameStarted());
    EXPECT_EQ(serverRubies(), kWelcomeRubies - price);

    // Bought: the next tap plays it without asking, and nothing more is spent.
    tapButton(endings, LastEpisode::kHappyEnd);
    step(3);
    EXPECT_TRUE(popupNodes().empty());
    ASSERT_TRUE(runUntil([this] { return gameStarted(); }));
    EXPECT_EQ(serverRubies(), kWelcomeRubies - price);
    EXPECT_FALSE(GameManager::getInstance()->isAutoSaveEnabled());
}

TEST_F(MenuScreensTest, CompletedAndFreeEndingsPlayWithoutAsking) {
    GameManager::getInstance()->setEpisodeId(kRoute);
    giveRecords("[" + record(storyId(kRoute, 12, "good"), 1) + "]");
    struct Case {
        int buttonId;
        const char* name;
    };
    for (const Case& c :
         {Case{LastEpisode::kGoodEnd, "good"}, Case{LastEpisode::kNonTwinsEnd, "non_twins"}}) {
        journal.clear();
        auto* endings = showScreen<LastEpisode>("last_episode.ccbi");
        ASSERT_NE(endings, nullptr);
        tapButton(endings, c.buttonId);
        step(3);
        EXPECT_TRUE(popupNodes().empty()) << c.name;
        EXPECT_TRUE(runUntil([this] { return gameStarted(); })) << c.name;
        EXPECT_EQ(GameManager::getInstance()->getChapterId(), 12);
        EXPECT_EQ(serverRubies(), kWelcomeRubies) << c.name;
    }
}

TEST_F(MenuScreensTest, ResetsAskFirstThenResetOnTheServerAndUnlock) {
    // The prologue and the route have saves on the server, past their first page.
    for (int episode : {1, kRoute}) {
        ASSERT_EQ(
            call([episode](auto s, auto f) { api()->requestChapterOpen(episode, 1, 0, s, f); }).successes, 1);
    }
    ASSERT_TRUE(SaveManager::getInstance()->hasUserSaveData(1));
    GameManager::getInstance()->setEpisodeId(kRoute);
    struct Case {
        const char* layout;
        int buttonId;
    };
    for (const Case& c : {Case{"mainmenu.ccbi", MainMenuUI::kStoryReset},
                          Case{"character_explanation.ccbi", CharacterDetailUI::kReset}}) {
        SceneManager::s_pInstance->replaceGameNode(c.layout);
        step(4);
        auto* shown = dynamic_cast<kestro::KRNode*>(
            kestro::KRUIManager::s_pInstance->getGameLayer()->getChildren().front());
        ASSERT_NE(shown, nullptr) << c.layout;
        ASSERT_TRUE(button(shown, c.buttonId)->isActive()) << c.layout;

        // No: nothing asked, usable again.
        tapButton(shown, c.buttonId);
        ASSERT_TRUE(runUntil([] { return !popupNodes().empty(); }));
        EXPECT_EQ(popups().front().message, text("MS_STORY_RESET_CONFIRM_MESSAGE"));
        EXPECT_TRUE(shown->isLocked());
        answerPopup(false);
        EXPECT_FALSE(shown->isLocked()) << c.layout;

        // Yes: the server resets, the player is told, the screen unlocks when that closes.
        tapButton(shown, c.buttonId);
        ASSERT_TRUE(runUntil([] { return !popupNodes().empty(); }));
        answerPopup(true);
        ASSERT_TRUE(runUntil([] { return !popupNodes().empty(); }));
        EXPECT_EQ(popups().front().message, text("MS_STORY_RESET_COMPLETE_MESSAGE")) << c.layout;
        EXPECT_TRUE(shown->isLocked());
        confirmPopup();
        EXPECT_FALSE(shown->isLocked()) << c.layout;
    }
    EXPECT_FALSE(gameStarted());
}

TEST_F(MenuScreensTest, SaveMenuResumesTheManualSave) {
    GameManager* game = GameManager::getInstance();
    ASSERT_TRUE(game->loadGame(kRoute, 1));
    step(10);
    game->saveSingleSlot();
    ASSERT_TRUE(game->hasSave());
    game->setEpisodeId(0);

    auto* menu = showScreen<MainMenuUI>("mainmenu.ccbi");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(button(menu, MainMenuUI::kManualSave)->isActive());
    tapButton(menu, MainMenuUI::kSaveMenu);
    step(40);
    SaveMenu* saves = nullptr;
    for (engine::Node* child : kestro::KRUIManager::s_pInstance->getDialogLayer()->getChildren()) {
        saves = saves ? saves : dynamic_cast<SaveMenu*>(child);
    }
    ASSERT_NE(saves, nullptr);
    EXPECT_TRUE(button(saves, SaveMenu::kManualSave)->isActive());
    tapButton(saves, SaveMenu::kManualSave);
    ASSERT_TRUE(runUntil([this] { return gameStarted(); }));
    EXPECT_EQ(game->getEpisodeId(), kRoute);
    EXPECT_EQ(game->getChapterId(), 1);
}

TEST_F(MenuScreensTest, ScreensWithoutTheirMembersStillStartAndRun) {
    // A layout of another shape binds nothing: every screen starts, counts down and ends without
    // the members it would fill.
    status()->setTicketNum(0);
    GameManager::getInstance()->setEpisodeId(kRoute);
    std::vector<kestro::KRNode*> screens = {MainMenuUI::create(),        SaveMenu::create(),
                                            CharacterSelectUI::create(), CharacterDetailUI::create(),
                                            EpisodeMenu::create(),       LastEpisode::create(),
                                            SettingsUI::create(),        NameSetting::create()};
    for (kestro::KRNode* bare : screens) {
        ASSERT_NE(bare, nullptr);
        scene()->addChild(bare);
    }
    step(40);
    for (kestro::KRNode* bare : screens) {
        bare->removeFromParent();
    }
    step(2);
    EXPECT_TRUE(popupNodes().empty());
}

TEST_F(MenuScreensTest, HeroScreenItemIsBoughtThroughTheStoreAndGrantedOnce) {
    for (const char* key : {"KESTRO_SANDBOX_STORE_PRODUCTS", "KESTRO_SANDBOX_STORE_PURCHASE",
                            "KESTRO_SANDBOX_STORE_RETRY", "KESTRO_SANDBOX_STORE_RESTORE"}) {
        DesktopPlatform::setSetting(key, "ok");
    }
    DesktopPlatform::setSetting("KESTRO_PLATFORM_CODE", "1");
    DesktopPlatform::setSetting("KESTRO_SANDBOX_DELAY_MS", "0");
    DesktopPlatform::setSetting("KESTRO_SANDBOX_STORE_FINISH_DELAY_MS", "0");
    ASSERT_TRUE(kestro::KRPurchaseManager::create());
    Heard& products = listen();
    api()->requestShopProducts(successInto(products), failureInto(products));
    ASSERT_TRUE(runUntil([&products] { return products.answered(); }));
    ASSERT_TRUE(runUntil([] { return kestro::KRPurchaseManager::getInstance()->isProductsReady(); }));
    const int tickets = status()->getTicketNum();

    auto* select = showScreen<CharacterSelectUI>("charactersentaku.ccbi");
    ASSERT_NE(select, nullptr);
    ASSERT_EQ(button(select, CharacterSelectUI::kBuy)->getSku(), "ticket.3");
    tapButton(select, CharacterSelectUI::kBuy);
    EXPECT_TRUE(select->isLocked());
    // A second tap while the purchase runs pays nothing more.
    tapButton(select, CharacterSelectUI::kBuy);
    ASSERT_TRUE(runUntil([] { return !popupNodes().empty(); }, 20));
    EXPECT_EQ(popups().front().message, text("MS_BUY_COMPLETE"));
    EXPECT_FALSE(select->isLocked());
    confirmPopup();
    EXPECT_EQ(status()->getTicketNum(), tickets + 3);
    ASSERT_EQ(call([](auto s, auto f) { api()->requestUserStatus(s, f); }).successes, 1);
    EXPECT_EQ(status()->getTicketNum(), tickets + 3);
    kestro::KRPurchaseManager::destroy();
}

TEST_F(MenuScreensTest, ReferenceImages) {
    // No banner service: the picture would depend on which banner the service picks.
    api()->setBannerHost("http://127.0.0.1:1");
    status()->setTicketNum(3);
    status()->setRubyNum(25);
    auto* menu = showScreen<MainMenuUI>("mainmenu.ccbi");
    ASSERT_NE(menu, nullptr);
    step(30);
    EXPECT_TRUE(rendertest::matchesGolden(drawFrame(), "menu_main"));

    giveRecords("[" + record(storyId(kRoute, 1), 1) + "," + record(storyId(kRoute, 2), 1) + "]");
    GameManager::getInstance()->setEpisodeId(kRoute);
    ASSERT_NE(showScreen<EpisodeMenu>("episode.ccbi"), nullptr);
    step(30);
    EXPECT_TRUE(rendertest::matchesGolden(drawFrame(), "menu_episode"));
}

}  // namespace
}  // namespace kestro_test
