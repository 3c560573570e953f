// The dialogs through which the player spends and replenishes tickets, rubies and points, driven
// by taps, with the server deciding every balance: the ruby and ticket confirmations, the
// not-enough notices and their way to the shop (also from a story's question panel), the
// out-of-tickets menu and the points exchange.
#include "EconomyScreenFixture.h"

#include "data/MessageFormat.h"
#include "framework/SceneManager.h"
#include "shop/ConsumeRubyUI.h"
#include "shop/ConsumeTicket.h"
#include "shop/ExchangeMenu.h"
#include "shop/NotEnoughRuby.h"
#include "shop/NotEnoughTicket.h"
#include "shop/PointGetSelect.h"
#include "shop/ShopContent.h"
#include "shop/ShopItem.h"
#include "shop/ShopUI.h"
#include "shop/TicketMenu.h"
#include "story/ChoiceItem.h"
#include "story/QuestionUI.h"

namespace kestro_test {
namespace {

// Frames of 1/60 s within the labels' 0.3-second redraw.
constexpr int kRedrawFrames = 19;
// A place on the touch guard, outside every dialog of these tests.
const engine::Vec2 kOutside(20, 20);

// Drives the dialogs as a player would: tests open one, tap buttons by their layout id and advance
// frames by hand. Nothing moves between two taps unless a step or a wait lets it, so the frame
// counts are part of what is tested.
class TicketDialogsTest : public EconomyScreenTest {
protected:
    // Taps button 1 of the first row that satisfies the predicate. Children of other types are
    // skipped, and the search covers what the shop's content holds at that moment, so the wanted
    // tab has to be showing first.
    static void tapShopRow(ShopUI* shop, const std::function<bool(ShopItem*)>& which) {
        for (engine::Node* child : shop->getContent()->getChildren()) {
            auto* row = dynamic_cast<ShopItem*>(child);
            if (row != nullptr && which(row)) {
                tap(centreOf(findButton(row, 1)));
                return;
            }
        }
        // This failure is not fatal: the caller carries on and usually fails again at its next
        // wait, so the first message is the one to read.
        ADD_FAILURE() << "no such row";
    }
    // Closes the shop through its close button.
    static void closeShop() {
        ShopUI* shop = topDialog<ShopUI>();
        // A fatal assertion in a helper leaves the helper, not the test that called it; the test
        // body goes on after a missing shop.
        ASSERT_NE(shop, nullptr);
        tapButton(shop, 1);
        step(3);
        EXPECT_EQ(topDialog<ShopUI>(), nullptr);
    }
    // The id must exist in the dialog's layout, as the found button is used without a check.
    static bool isActive(engine::Node* dialog, int id) { return findButton(dialog, id)->isActive(); }

    // What the dialogs' callbacks count: a dialog left open runs them at teardown, after the
    // test body, so they belong to the fixture.
    int consumed = 0;
    int cancelled = 0;
};

TEST_F(TicketDialogsTest, ReferenceImagesOfTheRubyConfirmationAndTheExchange) {
    SceneManager::s_pInstance->openConsumeRuby("このエンディングを30ルビーで開きますか？", 30, nullptr,
                                               nullptr);
    step(40);
    EXPECT_TRUE(rendertest::matchesGolden(drawFrame(), "consume_ruby"));
    tapButton(topDialog<ConsumeRubyUI>(), 2);
    step(10);
    // Fatal, because a confirmation still on screen would also be drawn into the second reference
    // image.
    ASSERT_EQ(topDialog<ConsumeRubyUI>(), nullptr);

    // 150 points lie between the two exchange prices, 100 for a story ticket and 300 for an ending
    // ticket, so the picture shows one exchange within reach and one out of it.
    earnPoints(150);
    ASSERT_NE(openDialog<ExchangeMenu>("game/exchange.ccbi"), nullptr);
    EXPECT_TRUE(rendertest::matchesGolden(drawFrame(), "exchange_menu"));
}

TEST_F(TicketDialogsTest, RubyConfirmationWithTooFewRubiesLeadsToTheShopAndShowsThePurchaseAtOnce) {
    useSandboxStore();
    // Prices and expected balances are built from the rubies held at the start, so the test does
    // not depend on how many the account begins with.
    const int held = status()->getRubyNum();
    SceneManager::s_pInstance->openConsumeRuby(
        "Open the ending?", held + 5, [this] { ++consumed; }, [this] { ++cancelled; });
    step(40);
    ConsumeRubyUI* dialog = topDialog<ConsumeRubyUI>();
    ASSERT_NE(dialog, nullptr);
    // The extra reference keeps the object alive even after the screen lets go of it, so the raw
    // pointer stays usable through the trip to the shop.
    engine::RefPtr<ConsumeRubyUI> hold(dialog);
    EXPECT_TRUE(showsText(dialog, "Open the ending?"));
    EXPECT_TRUE(showsText(dialog, std::to_string(held + 5)));
    EXPECT_TRUE(showsText(dialog, std::to_string(held)));

    // Too few rubies: the notice opens above, the confirmation stays usable.
    tapButton(dialog, 1);
    step(40);
    NotEnoughRuby* notice = topDialog<NotEnoughRuby>();
    ASSERT_NE(notice, nullptr);
    // The dialog is looked up by type, so the confirmation is still found although the notice lies
    // above it.
    EXPECT_EQ(topDialog<ConsumeRubyUI>(), dialog);
    EXPECT_FALSE(dialog->isLocked());
    EXPECT_TRUE(showsText(notice, text("MS_NOT_ENOUGH_RUBY")));

    // The notice's shop opens on the rubies; ten are bought there.
    ShopUI::s_defaultShopType = ShopContent::kTabTicket;
    tapButton(notice, 1);
    step(10);  // the notice's closing animation
    EXPECT_EQ(topDialog<NotEnoughRuby>(), nullptr);
    ShopUI* shop = topDialog<ShopUI>();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->getShownTab(), ShopContent::kTabRuby);
    tapShopRow(shop, [](ShopItem* row) { return row->getProduct().productId == "ruby.10"; });
    ASSERT_TRUE(runUntil([&] { return status()->getRubyNum() == held + 10; }));
    // 19 frames are about 0.317 s, just over the 0.3 s redraw interval; 18 would land exactly on
    // it. The shop is still open here, so the dialog underneath has to redraw without being closed
    // or tapped.
    step(kRedrawFrames);
    EXPECT_TRUE(showsText(dialog, std::to_string(held + 10)));
    // A message left by the purchase has to be gone before the shop's close button is tapped.
    confirmPopupsIfAny();
    closeShop();

    // The same button that led to the notice now confirms: the price is held + 5 and the balance
    // held + 10.
    tapButton(dialog, 1);
    step(10);
    EXPECT_EQ(topDialog<ConsumeRubyUI>(), nullptr);
    EXPECT_EQ(consumed, 1);
    EXPECT_EQ(cancelled, 0);
    // The confirmation spends nothing itself.
    refreshStatus();
    EXPECT_EQ(status()->getRubyNum(), held + 10);
}

TEST_F(TicketDialogsTest, RubyConfirmationCancelledByItsButtonOrATouchOutside) {
    for (bool outside : {false, true}) {
        SCOPED_TRACE(outside ? "touch outside" : "cancel button");
        // Both passes share the fixture's counters, so they start again from zero; otherwise the
        // second pass would count the first one's cancellation too.
        consumed = 0;
        cancelled = 0;
        SceneManager::s_pInstance->openConsumeRuby(
            "", 1, [this] { ++consumed; }, [this] { ++cancelled; });
        step(40);
        ConsumeRubyUI* dialog = topDialog<ConsumeRubyUI>();
        ASSERT_NE(dialog, nullptr);
        if (outside) {
            tap(kOutside);
        } else {
            tapButton(dialog, 2);
            // The spend button is tapped in the same frame as the cancel, while the dialog is
            // still closing. The counters below must then read 0 consumed and 1 cancelled, so just
            // one of the two callbacks may run.
            tapButton(dialog, 1);  // locked by then
        }
        step(10);
        EXPECT_EQ(topDialog<ConsumeRubyUI>(), nullptr);
        EXPECT_EQ(consumed, 0);
        EXPECT_EQ(cancelled, 1);
    }
}

// The ending ticket the player lacks is exchanged in the shop the dialog opens; back in the
// dialog the balance and the spend button follow. The server then refuses the spend (the
// chapters before the ending are not read): the dialog still closes and the caller hears of it.
TEST_F(TicketDialogsTest, EndingTicketConfirmationFollowsTheShopAndClosesWhateverTheServerSaid) {
    describeProducts();
    // Exactly the price of one ending ticket, so the exchange further down succeeds with nothing
    // to spare.
    earnPoints(300);
    ConsumeTicket* dialog = openDialog<ConsumeTicket>("game/consume_ticket.ccbi");
    ASSERT_NE(dialog, nullptr);
    // The dialog closes itself near the end of the test; this reference keeps the pointer valid
    // until then and beyond.
    engine::RefPtr<ConsumeTicket> hold(dialog);
    dialog->setAssetCategory(
        ConsumeTicket::kCategoryEndingTicket, [this] { ++consumed; }, [this] { ++cancelled; });
    dialog->setParam(212);
    // It asked for an interstitial, which showed (none had shown before).
    EXPECT_TRUE(runUntil([] { return lastInterstitial() > 0; }));
    EXPECT_TRUE(showsText(dialog, text("MS_CONSUME_ENDINGTICKET")));
    // With no ending ticket held, the spend button starts inactive. It is checked again after the
    // exchange, when it must have changed.
    EXPECT_FALSE(isActive(dialog, 1));
    // Unlike the ruby confirmation, this dialog stays open when the player touches outside it.
    tap(kOutside);
    step(5);
    ASSERT_EQ(topDialog<ConsumeTicket>(), dialog);

    tapButton(dialog, 3);
    step(3);
    ShopUI* shop = topDialog<ShopUI>();
    ASSERT_NE(shop, nullptr);
    EXPECT_TRUE(dialog->isLocked());
    // Button 4 switches the shop to the tab with the exchange rows, and one frame passes before
    // they are searched.
    tapButton(shop, 4);
    step();
    // The exchange test comes first in the condition, so the exchange product is read just from
    // rows that have one.
    tapShopRow(shop, [](ShopItem* row) {
        return row->isExchange() && row->getExchangeProduct().exchangeAssetId == 2;
    });
    EXPECT_EQ(confirmNextPopup(), text("MS_EXCHANGE_COMPLETE"));
    ASSERT_TRUE(runUntil([] { return status()->getEndingTicketNum() == 1; }));
    step(3);
    closeShop();
    // The dialog was locked while its shop was open; closing the shop unlocks it and redraws both
    // the balance and the button.
    EXPECT_FALSE(dialog->isLocked());
    EXPECT_TRUE(isActive(dialog, 1));
    EXPECT_TRUE(showsText(dialog, "1"));

    tapButton(dialog, 1);
    EXPECT_TRUE(dialog->isLocked());
    EXPECT_FALSE(confirmNextPopup().empty());  // the server's reason
    ASSERT_TRUE(runUntil([] { return topDialog<ConsumeTicket>() == nullptr; }));
    // The consumed callback runs although the server refused, so a caller must not take it as
    // proof that a ticket was spent. The balance below is still 1.
    EXPECT_EQ(consumed, 1);
    EXPECT_EQ(cancelled, 0);
    refreshStatus();
    EXPECT_EQ(status()->getEndingTicketNum(), 1);
}

TEST_F(TicketDialogsTest, StoryTicketConfirmationSpendsOneTicketOnTheCurrentPage) {
    // A story is loaded first because the ticket is spent on its current page.
    ASSERT_TRUE(GameManager::getInstance()->loadGame(101));
    ASSERT_EQ(status()->getTicketNum(), 1);
    ConsumeTicket* dialog = openDialog<ConsumeTicket>("game/consume_ticket.ccbi");
    ASSERT_NE(dialog, nullptr);
    dialog->setAssetCategory(
        ConsumeTicket::kCategoryStoryTicket, [this] { ++consumed; }, [this] { ++cancelled; });
    EXPECT_TRUE(showsText(dialog, text("MS_CONSUME_STORYTICKET")));
    ASSERT_TRUE(isActive(dialog, 1));
    tapButton(dialog, 1);
    // A second tap before the server has answered must be ignored: the callback count below stays
    // at 1.
    tapButton(dialog, 1);
    ASSERT_TRUE(runUntil([] { return topDialog<ConsumeTicket>() == nullptr; }));
    EXPECT_EQ(consumed, 1);
    EXPECT_EQ(status()->getTicketNum(), 0);

    // Without a ticket the spend button is grey; cancelling says so to the caller.
    dialog = openDialog<ConsumeTicket>("game/consume_ticket.ccbi");
    ASSERT_NE(dialog, nullptr);
    dialog->setAssetCategory(
        ConsumeTicket::kCategoryStoryTicket, [this] { ++consumed; }, [this] { ++cancelled; });
    EXPECT_FALSE(isActive(dialog, 1));
    tapButton(dialog, 2);
    step(10);
    EXPECT_EQ(topDialog<ConsumeTicket>(), nullptr);
    // The counters carry on from the first half of the test, so 1 here means that the cancelled
    // dialog added nothing.
    EXPECT_EQ(consumed, 1);
    EXPECT_EQ(cancelled, 1);
    refreshStatus();
    EXPECT_EQ(status()->getTicketNum(), 0);
}

TEST_F(TicketDialogsTest, NoticesOpenTheShopOnTheirTabOrJustClose) {
    describeProducts();
    struct Case {
        const char* layout;
        int button;
        int shopTab;  // -1: no shop
    };
    for (const Case& c :
         {Case{"game/not_enough_ruby.ccbi", 1, ShopContent::kTabRuby},
          Case{"game/not_enough_ticket.ccbi", 1, ShopContent::kTabTicket},
          Case{"game/not_enough_ruby.ccbi", 2, -1}, Case{"game/not_enough_ticket.ccbi", 2, -1}}) {
        SCOPED_TRACE(std::string(c.layout) + " " + std::to_string(c.button));
        // No case expects the exchange tab, so a notice that merely opened the shop on its default
        // would fail the check.
        ShopUI::s_defaultShopType = ShopContent::kTabExchange;
        // The layouts build different classes, so the notice is held through their common node
        // type.
        kestro::KRNode* notice = openDialog<kestro::KRNode>(c.layout);
        ASSERT_NE(notice, nullptr);
        tapButton(notice, c.button);
        step(10);
        EXPECT_EQ(topDialog<ShopNotice>(), nullptr);
        ShopUI* shop = topDialog<ShopUI>();
        if (c.shopTab < 0) {
            EXPECT_EQ(shop, nullptr);
            // Button 2 opened nothing, so there is no shop to close.
            continue;
        }
        ASSERT_NE(shop, nullptr);
        EXPECT_EQ(shop->getShownTab(), c.shopTab);
        closeShop();
    }
}

TEST_F(TicketDialogsTest, NotEnoughTicketCountsDownAndLeadsToTheTicketMenu) {
    user()->setTicketClockEnabled(true);
    // Half a second with the clock running before the notice opens.
    step(30);
    NotEnoughTicket* notice = openDialog<NotEnoughTicket>("game/not_enough_ticket.ccbi");
    ASSERT_NE(notice, nullptr);
    const std::string remaining = user()->getRemainingTimeText();
    // Rules out a countdown that has run out or never started, which would make the text
    // comparison below prove little.
    EXPECT_NE(remaining, "00:00:00");
    EXPECT_TRUE(showsText(notice, remaining));
    EXPECT_TRUE(showsText(notice, text("MS_NOT_ENOUGH_TICKET")));

    tapButton(notice, 3);
    step(10);
    EXPECT_EQ(topDialog<NotEnoughTicket>(), nullptr);
    EXPECT_NE(topDialog<TicketMenu>(), nullptr);
}

TEST_F(TicketDialogsTest, TicketMenuGreysItsButtonsButTheShopWhileLocked) {
    TicketMenu* menu = openDialog<TicketMenu>("game/ticket_menu.ccbi");
    ASSERT_NE(menu, nullptr);
    // Locking comes first and unlocking second, so the buttons are seen both going grey and coming
    // back.
    for (bool locked : {true, false}) {
        menu->setLocked(locked);
        // These are the video, the offer wall, the way out of the story and the exchange; button 4
        // is the shop, which stays usable.
        for (int id : {1, 2, 3, 5}) {
            EXPECT_EQ(isActive(menu, id), !locked) << id;
        }
        EXPECT_TRUE(isActive(menu, 4));
    }
}

// The server fails the first report of a watched video; the menu reports it again until the
// server has taken it, and the points arrive exactly once.
TEST_F(TicketDialogsTest, TicketMenuVideoRewardArrivesOnceAfterAFailedReport) {
    connectWall();
    TicketMenu* menu = openDialog<TicketMenu>("game/ticket_menu.ccbi");
    ASSERT_NE(menu, nullptr);
    // Step 0 means that no sync is under way. Waiting for it keeps the menu's opening sync from
    // meeting the fault queued next, which is meant for the video report.
    ASSERT_TRUE(runUntil([] { return KRTapjoyManager::getInstance()->getSyncStep() == 0; }));
    ASSERT_TRUE(m_server.queueFault(R"({"fault":"http","code":503})"));
    tapButton(menu, 1);
    EXPECT_TRUE(menu->isLocked());
    EXPECT_EQ(confirmNextPopup(), text("MS_API_DEFAULT_ERROR"));
    ASSERT_TRUE(runUntil([&] { return !menu->isLocked(); }));
    EXPECT_EQ(status()->getTapjoyPoint(), 10);
    EXPECT_TRUE(showsText(menu, "10"));
    refreshStatus();
    // Checked again after a refresh: had the failed and the repeated report both counted, the
    // balance would now be 20.
    EXPECT_EQ(status()->getTapjoyPoint(), 10);
}

TEST_F(TicketDialogsTest, TicketMenuSaysWhenVideoOrOfferWallCannotOpen) {
    struct Case {
        int button;
        bool connected;
        const char* video;
        const char* message;  // nullptr: no message, the wall opened
    };
    // The order matters: a wall connected for the third case stays connected, so the two cases
    // without a connection have to run first.
    for (const Case& c :
         {Case{1, false, "ok", "MS_VIDEO_FAILED"}, Case{2, false, "ok", "MS_OFFERWALL_FAILED"},
          Case{1, true, "fail", "MS_ANDROID_VIDEO_UNAVAILABLE"}, Case{2, true, "ok", nullptr}}) {
        SCOPED_TRACE(std::to_string(c.button) + (c.connected ? " connected" : " not connected"));
        if (c.connected && !wall()->isConnected()) {
            connectWall();
        }
        DesktopPlatform::setSetting("KESTRO_SANDBOX_VIDEO", c.video);
        // Read before the menu opens, because the last case compares the wall's balance with this
        // value plus 30.
        const int64_t earned = wall()->getBalance();
        TicketMenu* menu = openDialog<TicketMenu>("game/ticket_menu.ccbi");
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(runUntil([] { return KRTapjoyManager::getInstance()->getSyncStep() == 0; }));
        tapButton(menu, c.button);
        EXPECT_TRUE(menu->isLocked() || c.message == nullptr);
        if (c.message != nullptr) {
            EXPECT_EQ(confirmNextPopup(), text(c.message));
        } else {
            ASSERT_TRUE(runUntil([&] { return !menu->isLocked(); }));
            step(2);  // the busy overlay goes in the frame after
            EXPECT_TRUE(popups().empty());
            EXPECT_EQ(wall()->getBalance(), earned + 30);
        }
        EXPECT_FALSE(menu->isLocked());
        EXPECT_EQ(topDialog<Loading>(), nullptr);
        // Holds for the last case too: its 30 points were earned after the menu's opening sync, so
        // they are still on the wall and not yet in the player's balance.
        EXPECT_EQ(status()->getTapjoyPoint(), 0);
        // The menu stays open after these taps, so it is taken down by hand before the next case
        // opens its own.
        menu->removeFromParent();
        step();
    }
}

// Points earned on the wall come in through the sync the menu asks for when it opens; its
// counters follow once that has finished.
TEST_F(TicketDialogsTest, TicketMenuRedrawsWhenTheOfferWallHasSynced) {
    connectWall();
    // Earned before the menu opens, so that its opening sync finds the points waiting.
    wall()->earn(40);
    TicketMenu* menu = openDialog<TicketMenu>("game/ticket_menu.ccbi");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(confirmNextPopup(), formatMessage(text("MS_POINT_GET_COMPLETE"), 40));
    ASSERT_TRUE(runUntil([] { return KRTapjoyManager::getInstance()->getSyncStep() == 0; }));
    // The labels get one more frame after the sync has ended.
    step();
    EXPECT_EQ(status()->getTapjoyPoint(), 40);
    EXPECT_TRUE(showsText(menu, "40"));
}

TEST_F(TicketDialogsTest, TicketMenuLeadsToTheShopTheExchangeAndOutOfTheStory) {
    describeProducts();
    TicketMenu* menu = openDialog<TicketMenu>("game/ticket_menu.ccbi");
    ASSERT_NE(menu, nullptr);
    engine::RefPtr<TicketMenu> hold(menu);
    tapButton(menu, 4);
    step(3);
    EXPECT_TRUE(menu->isLocked());
    closeShop();
    EXPECT_FALSE(menu->isLocked());

    tapButton(menu, 5);
    step(5);
    EXPECT_EQ(topDialog<TicketMenu>(), nullptr);
    ASSERT_NE(topDialog<ExchangeMenu>(), nullptr);

    // The first menu closed on the way to the exchange, so a fresh one is opened for the last
    // button.
    menu = openDialog<TicketMenu>("game/ticket_menu.ccbi");
    ASSERT_NE(menu, nullptr);
    int left = 0;
    GameManager::getInstance()->startLoadGame([&] { ++left; });
    tapButton(menu, 3);
    // A double tap must leave the story once, not twice.
    tapButton(menu, 3);
    EXPECT_EQ(left, 1);
}

TEST_F(TicketDialogsTest, ExchangeButtonsFollowThePointsBothWays) {
    describeProducts();
    struct Case {
        int points;  // earned before this case
        bool story;
        bool ending;
    };
    ExchangeMenu* menu = openDialog<ExchangeMenu>("game/exchange.ccbi");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(showsText(menu, formatMessage(text("MS_EXCHANGE_STORYTICKET_DESC"), 100)));
    EXPECT_TRUE(showsText(menu, formatMessage(text("MS_EXCHANGE_ENDINGTICKET_DESC"), 300)));
    // The points add up from case to case: 0, then 100, then 100 + 200 = 300. The last two totals
    // exactly meet the prices of the story ticket and the ending ticket.
    for (const Case& c : {Case{0, false, false}, Case{100, true, false}, Case{200, true, true}}) {
        SCOPED_TRACE(c.points);
        if (c.points > 0) {
            earnPoints(c.points);
            // The balances are drawn again when the player comes back from the shop.
            tapButton(menu, 4);
            step(3);
            closeShop();
        }
        EXPECT_EQ(isActive(menu, 1), c.story);
        EXPECT_EQ(isActive(menu, 2), c.ending);
    }
}

// Short of points, the player earns them from the exchange (on the offer wall here) and can
// exchange them as soon as the points dialog has closed.
TEST_F(TicketDialogsTest, ExchangeEarnsPointsThroughThePointsDialog) {
    // Set before the wall is opened; 100 points are exactly one story ticket, enough to turn
    // button 1 from grey to active.
    setSandbox("KESTRO_SANDBOX_OFFERWALL_EARN", "100");
    ExchangeMenu* menu = openDialog<ExchangeMenu>("game/exchange.ccbi");
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(isActive(menu, 1));
    ASSERT_TRUE(tapButton(menu, 6));
    EXPECT_TRUE(menu->isLocked());
    step(40);
    PointGetSelect* points = topDialog<PointGetSelect>();
    ASSERT_NE(points, nullptr);
    // The wall has to be connected and its sync finished before button 2 can open it.
    ASSERT_TRUE(
        runUntil([] { return wall()->isConnected() && KRTapjoyManager::getInstance()->getSyncStep() == 0; }));
    ASSERT_TRUE(tapButton(points, 2));
    EXPECT_EQ(confirmNextPopup(), formatMessage(text("MS_POINT_GET_COMPLETE"), 100));
    ASSERT_TRUE(runUntil([] { return KRTapjoyManager::getInstance()->getSyncStep() == 0; }));
    step(2);
    ASSERT_TRUE(tapButton(points, 3));
    // The exchange stays locked for as long as the points dialog is open; its unlocking marks the
    // return.
    ASSERT_TRUE(runUntil([&] { return !menu->isLocked(); }));
    EXPECT_EQ(status()->getTapjoyPoint(), 100);
    EXPECT_TRUE(showsText(menu, "100"));
    EXPECT_TRUE(isActive(menu, 1));
}

TEST_F(TicketDialogsTest, ExchangeSpendsPointsAndRedrawsTheBalances) {
    earnPoints(150);
    ExchangeMenu* menu = openDialog<ExchangeMenu>("game/exchange.ccbi");
    ASSERT_NE(menu, nullptr);
    tapButton(menu, 1);
    EXPECT_TRUE(menu->isLocked());
    EXPECT_EQ(confirmNextPopup(), formatMessage(text("MS_EXCHANGE_STORYTICKET"), 1));
    ASSERT_TRUE(runUntil([&] { return !menu->isLocked(); }));
    // One ticket from the start plus the one exchanged. The points go from 150 to 50, which is
    // below the price of 100, so the button turns grey again.
    EXPECT_EQ(status()->getTicketNum(), 2);
    EXPECT_EQ(status()->getTapjoyPoint(), 50);
    EXPECT_TRUE(showsText(menu, "50"));
    EXPECT_TRUE(showsText(menu, "2"));
    EXPECT_FALSE(isActive(menu, 1));
}

TEST_F(TicketDialogsTest, ExchangeRefusedByTheServerLeavesTheBalances) {
    earnPoints(400);
    ExchangeMenu* menu = openDialog<ExchangeMenu>("game/exchange.ccbi");
    ASSERT_NE(menu, nullptr);
    // The whole status is compared as text, so a change to some other balance would be noticed as
    // well.
    const std::string before = status()->toJson();
    ASSERT_TRUE(m_server.queueFault(R"({"fault":"status2","title":"","message":"Not now."})"));
    tapButton(menu, 2);
    EXPECT_EQ(confirmNextPopup(), "Not now.");
    ASSERT_TRUE(runUntil([&] { return !menu->isLocked(); }));
    // The refusal is shown once, with no second message queued behind it.
    EXPECT_TRUE(popups().empty());
    refreshStatus();
    EXPECT_EQ(status()->toJson(), before);
    EXPECT_TRUE(showsText(menu, "400"));
}

TEST_F(TicketDialogsTest, ClosingTheExchangeAsksTheStoryPlayerToLookAgainOnce) {
    GameManager* game = GameManager::getInstance();
    game->setRestartDisplay(false);
    ExchangeMenu* menu = openDialog<ExchangeMenu>("game/exchange.ccbi");
    ASSERT_NE(menu, nullptr);
    // The position is taken once, so the second tap lands on the same spot even while the dialog
    // is closing.
    const engine::Vec2 close = centreOf(findButton(menu, 3));
    tap(close);
    EXPECT_FALSE(game->isRestartDisplay());  // not before it has closed
    tap(close);
    step(3);
    EXPECT_EQ(topDialog<ExchangeMenu>(), nullptr);
    EXPECT_TRUE(game->isRestartDisplay());
    // With the flag cleared again, a late second notification from the double tap would show
    // within the next 30 frames.
    game->setRestartDisplay(false);
    step(30);
    EXPECT_FALSE(game->isRestartDisplay());
}

TEST_F(TicketDialogsTest, ExchangeBuysEndingTicketsThroughTheStore) {
    useSandboxStore();
    ExchangeMenu* menu = openDialog<ExchangeMenu>("game/exchange.ccbi");
    ASSERT_NE(menu, nullptr);
    tapButton(menu, 5);
    EXPECT_NE(topDialog<Loading>(), nullptr);
    EXPECT_EQ(confirmNextPopup(), text("MS_ENDINGTICKET_BUY_COMPLETE"));
    ASSERT_TRUE(runUntil([&] { return !menu->isLocked(); }));
    // The store charged once and one ticket arrived, so the purchase was neither repeated nor
    // lost.
    EXPECT_EQ(charged(), 1);
    EXPECT_EQ(status()->getEndingTicketNum(), 1);
    EXPECT_TRUE(showsText(menu, "1"));
    EXPECT_EQ(topDialog<Loading>(), nullptr);
}

// The question panel of a story: a premium answer the player cannot pay for opens the
// not-enough-rubies notice, whose shop button leads to the rubies; the question stays open. The
// panel's own shop button opens the shop.
TEST_F(TicketDialogsTest, QuestionPanelOffersRubiesWhenAnAnswerCostsMoreThanThePlayerHolds) {
    describeProducts();
    // The layout has to be loaded before a node can be created from it.
    kestro::KRResourceManager::s_pInstance->loadCcbi("game/question.ccbi", 1);
    TutorialManager::getInstance()->setFlags(QuestionUI::kTutorialChoice |
                                             QuestionUI::kTutorialPremiumChoice);
    auto* question = dynamic_cast<QuestionUI*>(
        kestro::KRResourceManager::s_pInstance->createNodeFromResource("game/question.ccbi", "ccbi_files/"));
    ASSERT_NE(question, nullptr);
    kestro::KRUIManager::s_pInstance->getGameLayer()->addChild(question);
    const int held = status()->getRubyNum();
    // The second answer costs one ruby more than the player holds, the smallest price that cannot
    // be paid.
    question->setChoice({{"Nod", 4, 3, 0, ""}, {"Tell her everything", 6, 5, held + 1, "e2c3.more"}});
    step(2);

    // Negative ids are the answers, here the second one; the positive id 2 used further down is
    // the panel's shop button.
    ASSERT_TRUE(tapButton(question, -2));
    step(40);
    NotEnoughRuby* notice = topDialog<NotEnoughRuby>();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(question->isBusy());
    ShopUI::s_defaultShopType = ShopContent::kTabExchange;
    tapButton(notice, 1);
    step(10);
    EXPECT_EQ(topDialog<NotEnoughRuby>(), nullptr);
    ShopUI* shop = topDialog<ShopUI>();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->getShownTab(), ShopContent::kTabRuby);
    // The panel is free again as soon as the notice has closed, even though the shop is still
    // open, and no answer counts as chosen.
    EXPECT_FALSE(question->isBusy());
    EXPECT_FALSE(question->isChoiced());
    closeShop();

    // The panel's own button opens the shop on the default tab, unlike the notice, which overrode
    // it above.
    ShopUI::s_defaultShopType = ShopContent::kTabTicket;
    ASSERT_TRUE(tapButton(question, 2));
    step(3);
    shop = topDialog<ShopUI>();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->getShownTab(), ShopContent::kTabTicket);
    closeShop();
    EXPECT_FALSE(question->isChoiced());
    EXPECT_EQ(status()->getRubyNum(), held);
    // The panel was added to the game layer by hand and is still open, so it is removed by hand as
    // well.
    question->removeFromParent();
}

}  // namespace
}  // namespace kestro_test
