// The shop dialog: its tabs and rows from the server's products and exchanges, the scroll bar,
// the busy overlay while the store has not described the products, purchases and exchanges
// through its rows, and what a row does with products and prices it cannot offer.
#include "EconomyScreenFixture.h"

#include "engine/render/LayerColor.h"
#include "engine/ui/ControlSlider.h"
#include "engine/ui/ScrollView.h"
#include "shop/PointGetSelect.h"
#include "shop/ShopContent.h"
#include "shop/ShopItem.h"
#include "shop/ShopUI.h"

namespace kestro_test {
namespace {

class ShopScreenTest : public EconomyScreenTest {
protected:
    ShopUI* openShop(int tab) {
        ShopUI::s_defaultShopType = tab;
        ShopUI* shop = openDialog<ShopUI>("shop.ccbi");
        EXPECT_NE(shop, nullptr);
        return shop;
    }
    static std::vector<ShopItem*> rowsOf(ShopUI* shop) {
        std::vector<ShopItem*> rows;
        for (engine::Node* child : shop->getContent()->getChildren()) {
            rows.push_back(dynamic_cast<ShopItem*>(child));
        }
        return rows;
    }
    // The row of the product, or null.
    static ShopItem* rowOf(ShopUI* shop, const std::string& productId) {
        for (ShopItem* row : rowsOf(shop)) {
            if (!row->isExchange() && row->getProduct().productId == productId) {
                return row;
            }
        }
        return nullptr;
    }
    static ShopItem* exchangeRowOf(ShopUI* shop, int assetId) {
        for (ShopItem* row : rowsOf(shop)) {
            if (row->isExchange() && row->getExchangeProduct().exchangeAssetId == assetId) {
                return row;
            }
        }
        return nullptr;
    }
    static void tapRow(ShopItem* row) { tap(centreOf(findButton(row, 1))); }

    // Counted by the shop's end function, which runs at teardown when a test leaves the shop
    // open: it belongs to the fixture, not to the test body.
    int closed = 0;
};

TEST_F(ShopScreenTest, ReferenceImagesOfTheShopAndAProductRow) {
    describeProducts();
    ShopUI* shop = openShop(ShopContent::kTabRuby);
    ASSERT_NE(shop, nullptr);
    step(2);
    EXPECT_TRUE(rendertest::matchesGolden(drawFrame(), "shop_rubies"));
    shop_support::closeDialog(shop);
    step(3);

    // One row on its own, as the list places it, over the panel's cream.
    auto* row = dynamic_cast<ShopItem*>(
        kestro::KRResourceManager::s_pInstance->createNodeFromResource("shop_item.ccbi", "ccbi_files/"));
    ASSERT_NE(row, nullptr);
    MasterDataManager::Product product;
    product.productId = "ticket.3";
    product.assetId = 1;
    product.assetCount = 3;
    product.price = 360;
    product.currency = "JPY";
    row->setProduct(product);
    row->setPosition(320, 568);
    auto* backdrop = engine::LayerColor::create(engine::Color4B(255, 248, 238, 255), 640, 1136);
    manager->addChild(backdrop);
    manager->addChild(row);
    EXPECT_TRUE(rendertest::matchesGolden(drawFrame(), "shop_product_row"));
    row->removeFromParent();
    backdrop->removeFromParent();
}

// The server lists five products (three of rubies, one of story tickets, one of ending tickets)
// and two exchanges; the list is as high as all products would need, rows from the top down.
TEST_F(ShopScreenTest, EachTabListsItsRowsFromTheTop) {
    describeProducts(120);
    ShopUI* shop = openShop(ShopContent::kTabRuby);
    ASSERT_NE(shop, nullptr);
    struct Case {
        int tabButton;
        int tab;
        float height;
        std::vector<std::vector<std::string>> rowTexts;
        std::vector<float> rowY;
    };
    const std::vector<Case> cases = {
        {3,
         ShopContent::kTabRuby,
         730,
         {{"x10", "JPY 120"}, {"x60", "JPY 120"}, {"x130", "JPY 120"}},
         {670, 550, 430}},
        {2, ShopContent::kTabTicket, 730, {{"x3", "JPY 120"}}, {670}},
        {4, ShopContent::kTabExchange, 380, {{"x1", "100pt"}, {"x1", "300pt"}}, {320, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        // From another tab, so that the tap really switches.
        tapButton(shop, c.tab == ShopContent::kTabExchange ? 3 : 4);
        step();
        ASSERT_TRUE(tapButton(shop, c.tabButton));
        step();
        EXPECT_EQ(shop->getShownTab(), c.tab);
        EXPECT_EQ(shop->getContent()->getContentSize().height, c.height);
        EXPECT_EQ(shop->getContent()->getContentSize().width, 480);
        std::vector<ShopItem*> rows = rowsOf(shop);
        ASSERT_EQ(rows.size(), c.rowTexts.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            ASSERT_NE(rows[i], nullptr);
            std::vector<std::string> texts = textsOf(rows[i]);
            texts.erase(std::remove(texts.begin(), texts.end(), ""), texts.end());
            EXPECT_EQ(texts, c.rowTexts[i]);
            EXPECT_EQ(rows[i]->getPosition(), engine::Vec2(240, c.rowY[i]));
        }
        // The shown tab's button is inactive and shows its first look.
        kestro::KRButton* shown = findButton(shop, c.tabButton);
        EXPECT_FALSE(shown->isActive());
        EXPECT_TRUE(shown->getChildByTag(0)->isVisible());
        EXPECT_FALSE(shown->getChildByTag(1)->isVisible());
        EXPECT_TRUE(findButton(shop, c.tabButton == 3 ? 2 : 3)->isActive());
        // A new list starts at its top.
        EXPECT_FLOAT_EQ(shop->getSlider()->getValue(), 0.0f);
        EXPECT_EQ(shop->getScrollView()->getContentOffset(), shop->getScrollView()->minContainerOffset());
    }
}

TEST_F(ShopScreenTest, ListHeightCountsEveryProduct) {
    // Ten products, two of them rubies; no exchanges.
    engine::JsonPtr products(Json::parse(
        R"([{"product_id":"a","asset_id":1,"asset_num":1},{"product_id":"r1","asset_id":9,"asset_num":5},
            {"product_id":"b","asset_id":1,"asset_num":2},{"product_id":"c","asset_id":2,"asset_num":1},
            {"product_id":"d","asset_id":1,"asset_num":3},{"product_id":"e","asset_id":1,"asset_num":4},
            {"product_id":"r2","asset_id":9,"asset_num":50},{"product_id":"f","asset_id":1,"asset_num":5},
            {"product_id":"g","asset_id":1,"asset_num":6},{"product_id":"h","asset_id":7,"asset_num":7}])"));
    MasterDataManager::getInstance()->responseShopData(products.get());
    engine::JsonPtr none(Json::parse("[]"));
    MasterDataManager::getInstance()->responseExchangeShopData(none.get());
    describeProducts();
    ShopUI* shop = openShop(ShopContent::kTabRuby);
    ASSERT_NE(shop, nullptr);
    std::vector<ShopItem*> rows = rowsOf(shop);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(shop->getContent()->getContentSize().height, 1330);
    EXPECT_EQ(rows[0]->getPosition().y, 1270);
    EXPECT_EQ(rows[1]->getPosition().y, 1150);
    EXPECT_EQ(rows[1]->getProduct().productId, "r2");

    tapButton(shop, 4);
    step();
    EXPECT_TRUE(rowsOf(shop).empty());
    EXPECT_EQ(shop->getContent()->getContentSize().height, 380);
}

TEST_F(ShopScreenTest, WaitsBehindTheBusyOverlayUntilTheStoreHasDescribedTheProducts) {
    ShopUI* shop = openShop(ShopContent::kTabTicket);
    ASSERT_NE(shop, nullptr);
    step(10);
    EXPECT_NE(topDialog<Loading>(), nullptr);
    EXPECT_TRUE(shop->getContent()->getChildren().empty());
    EXPECT_EQ(shop->getShownTab(), -1);

    describeProducts();
    step(3);
    EXPECT_EQ(topDialog<Loading>(), nullptr);
    EXPECT_EQ(shop->getShownTab(), ShopContent::kTabTicket);
    EXPECT_EQ(rowsOf(shop).size(), 1u);

    // The next shop opens on the same tab, at once.
    shop_support::closeDialog(shop);
    step(3);
    ShopUI* again = openDialog<ShopUI>("shop.ccbi");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getShownTab(), ShopContent::kTabTicket);
    EXPECT_EQ(topDialog<Loading>(), nullptr);
}

// A store that never describes the products does not keep the player behind the overlay: the
// list comes after a while, its products without a price, and the shop can be closed.
TEST_F(ShopScreenTest, StopsWaitingForAStoreThatNeverAnswers) {
    ShopUI* shop = openShop(ShopContent::kTabRuby);
    ASSERT_NE(shop, nullptr);
    engine::RefPtr<ShopUI> held(shop);
    // Opening took 40 frames already.
    const int frames = static_cast<int>(ShopUI::kProductWaitSeconds / kFrameDelta);
    step(frames - 70);
    EXPECT_NE(topDialog<Loading>(), nullptr);
    step(60);
    EXPECT_EQ(topDialog<Loading>(), nullptr);
    ASSERT_EQ(rowsOf(shop).size(), 3u);
    EXPECT_TRUE(showsText(rowsOf(shop)[0], "-"));
    tapButton(shop, 1);
    step(3);
    EXPECT_EQ(topDialog<ShopUI>(), nullptr);
}

TEST_F(ShopScreenTest, ScrollBarAndListFollowEachOther) {
    describeProducts();
    ShopUI* shop = openShop(ShopContent::kTabRuby);
    ASSERT_NE(shop, nullptr);
    engine::ScrollView* list = shop->getScrollView();
    const float low = list->minContainerOffset().y;  // the top of the list in view
    const float high = list->maxContainerOffset().y;
    ASSERT_LT(low, high);

    // The bar moves the list.
    shop->getSlider()->setValue(1.0f);
    EXPECT_FLOAT_EQ(list->getContentOffset().y, high);
    shop->getSlider()->setValue(0.5f);
    EXPECT_FLOAT_EQ(list->getContentOffset().y, low + (high - low) * 0.5f);

    // A fling moves the list and the bar follows, frame by frame, without stopping the glide.
    shop->getSlider()->setValue(0.0f);
    const engine::Vec2 start = centreOf(list);
    touchBegan(start);
    for (int i = 1; i <= 4; ++i) {
        touchMoved(start + engine::Vec2(0, 12.0f * static_cast<float>(i)));
        step();
    }
    touchEnded(start + engine::Vec2(0, 48));
    step();
    step();
    EXPECT_TRUE(list->isMoving());
    const float afterRelease = list->getContentOffset().y;
    step(3);
    EXPECT_GT(list->getContentOffset().y, afterRelease);
    step(120);
    EXPECT_FALSE(list->isMoving());
    const float value = shop->getSlider()->getValue();
    EXPECT_GT(value, 0.0f);
    EXPECT_NEAR(value, (list->getContentOffset().y - low) / (high - low), 1e-4);
}

TEST_F(ShopScreenTest, OfferWallButtonOpensTheWallOrSaysItIsNotConnected) {
    describeProducts();
    // The shop asks the wall to connect when it opens; here the wall cannot.
    setSandbox("KESTRO_SANDBOX_OFFERWALL_CONNECT", "fail");
    ShopUI* shop = openShop(ShopContent::kTabRuby);
    ASSERT_NE(shop, nullptr);
    runFor(200);
    EXPECT_FALSE(wall()->isConnected());
    tapButton(shop, 8);
    step();
    EXPECT_EQ(shownPopup(), text("MS_TAPJOY_FAILED"));
    confirmPopup();
    EXPECT_EQ(shop->getOfferWallState(), 0);

    // Next time it connects; the wall opens once and earns its points there.
    setSandbox("KESTRO_SANDBOX_OFFERWALL_CONNECT", "ok");
    shop_support::closeDialog(shop);
    step(3);
    shop = openShop(ShopContent::kTabRuby);
    ASSERT_NE(shop, nullptr);
    ASSERT_TRUE(
        runUntil([] { return wall()->isConnected() && KRTapjoyManager::getInstance()->getSyncStep() == 0; }));
    const int64_t before = wall()->getBalance();
    tapButton(shop, 8);
    tapButton(shop, 8);
    ASSERT_TRUE(runUntil([&] { return shop->getOfferWallState() == 0; }));
    EXPECT_EQ(wall()->getBalance(), before + 30);
    EXPECT_TRUE(popups().empty());
}

// The earn-points button opens the points dialog over the shop; what a video earns there shows
// in the shop's point label.
TEST_F(ShopScreenTest, EarnPointsButtonOpensThePointsDialog) {
    describeProducts();
    ShopUI* shop = openShop(ShopContent::kTabExchange);
    ASSERT_NE(shop, nullptr);
    ASSERT_TRUE(
        runUntil([] { return wall()->isConnected() && KRTapjoyManager::getInstance()->getSyncStep() == 0; }));
    const int before = status()->getTapjoyPoint();
    ASSERT_TRUE(tapButton(shop, 9));
    step(40);  // the dialog's opening animation
    PointGetSelect* points = topDialog<PointGetSelect>();
    ASSERT_NE(points, nullptr);
    ASSERT_TRUE(tapButton(points, 1));
    ASSERT_TRUE(runUntil([points] { return points->isLocked(); }, 3));
    ASSERT_TRUE(runUntil([points] { return !points->isLocked(); }));
    EXPECT_GT(status()->getTapjoyPoint(), before);
    ASSERT_TRUE(tapButton(points, 3));
    ASSERT_TRUE(runUntil([] { return topDialog<PointGetSelect>() == nullptr; }));
    runFor(400);
    EXPECT_TRUE(showsText(shop, std::to_string(status()->getTapjoyPoint())));
}

TEST_F(ShopScreenTest, ExchangeRowsSpendPointsTheServerTakes) {
    describeProducts();
    earnPoints(99);
    ShopUI* shop = openShop(ShopContent::kTabExchange);
    ASSERT_NE(shop, nullptr);
    ShopItem* storyTicket = exchangeRowOf(shop, 1);
    ASSERT_NE(storyTicket, nullptr);

    // 99 points for a 100-point exchange: nothing is sent.
    tapRow(storyTicket);
    step(10);
    EXPECT_FALSE(storyTicket->isLocked());
    EXPECT_TRUE(popups().empty());
    EXPECT_EQ(status()->getTicketNum(), 1);

    // Exactly the price: exchanged, and the shop's counters show the server's balances.
    earnPoints(1);
    tapRow(storyTicket);
    EXPECT_TRUE(storyTicket->isLocked());
    ASSERT_TRUE(runUntil([] { return !popups().empty(); }));
    EXPECT_EQ(shownPopup(), "交換が完了しました。");
    confirmPopup();
    ASSERT_TRUE(runUntil([&] { return !storyTicket->isLocked(); }));
    EXPECT_EQ(status()->getTicketNum(), 2);
    EXPECT_EQ(status()->getTapjoyPoint(), 0);
    step(20);
    EXPECT_TRUE(showsText(shop, "2"));
}

TEST_F(ShopScreenTest, ExchangeRefusedByTheServerChangesNoBalance) {
    describeProducts();
    earnPoints(500);
    ShopUI* shop = openShop(ShopContent::kTabExchange);
    ASSERT_NE(shop, nullptr);
    ShopItem* endingTicket = exchangeRowOf(shop, 2);
    ASSERT_NE(endingTicket, nullptr);
    const std::string before = status()->toJson();
    ASSERT_TRUE(m_server.queueFault(R"({"fault":"status2","title":"","message":"Try again later."})"));
    tapRow(endingTicket);
    ASSERT_TRUE(runUntil([] { return !popups().empty(); }));
    EXPECT_EQ(shownPopup(), "Try again later.");
    confirmPopup();
    ASSERT_TRUE(runUntil([&] { return !endingTicket->isLocked(); }));
    EXPECT_TRUE(popups().empty());
    refreshStatus();
    EXPECT_EQ(status()->toJson(), before);
    EXPECT_EQ(status()->getTapjoyPoint(), 500);
}

// Purchases through a row: the store's charge goes to the server, which grants the goods once,
// and the store's transaction is finished after the grant.
TEST_F(ShopScreenTest, ProductRowsBuyThroughTheStore) {
    useSandboxStore();
    ShopUI* shop = openShop(ShopContent::kTabRuby);
    ASSERT_NE(shop, nullptr);
    ShopItem* ruby10 = rowOf(shop, "ruby.10");
    ASSERT_NE(ruby10, nullptr);
    const int rubies = status()->getRubyNum();

    // Two quick taps, on this row and on another: one purchase.
    tapRow(ruby10);
    tapRow(rowOf(shop, "ruby.60"));
    EXPECT_NE(topDialog<Loading>(), nullptr);
    ASSERT_TRUE(runUntil([] { return !popups().empty(); }));
    EXPECT_EQ(shownPopup(), text("MS_BUY_COMPLETE"));
    EXPECT_EQ(charged(), 1);
    EXPECT_EQ(topDialog<Loading>(), nullptr);
    EXPECT_FALSE(ruby10->isLocked());
    EXPECT_EQ(status()->getRubyNum(), rubies + 10);
    confirmPopup();
    step(20);
    EXPECT_TRUE(showsText(shop, std::to_string(rubies + 10)));
    settle();
    EXPECT_EQ(receipts(), 1);
    EXPECT_EQ(unfinished(), 0);
}

TEST_F(ShopScreenTest, RefusedOrMissingPurchasesGrantNothing) {
    describeProducts();
    const int rubies = status()->getRubyNum();
    ShopUI* shop = openShop(ShopContent::kTabRuby);
    ASSERT_NE(shop, nullptr);
    engine::RefPtr<ShopUI> held(shop);

    // No purchase flow runs: the row unlocks, nothing is granted.
    engine::LogCapture log;
    tapRow(rowOf(shop, "ruby.60"));
    step(3);
    EXPECT_FALSE(rowOf(shop, "ruby.60")->isLocked());
    EXPECT_EQ(topDialog<Loading>(), nullptr);
    EXPECT_TRUE(log.contains("no store purchase flow"));

    // The store fails, the player cancels, or the proof is forged (the server refuses it): the
    // row unlocks, nobody says thanks, no ruby arrives and nothing forged is finished.
    for (const char* outcome : {"fail", "cancel", "forged"}) {
        SCOPED_TRACE(outcome);
        useSandboxStore(outcome);
        tapButton(shop, 2);  // the list is built anew from the products the launch brought
        step();
        tapButton(shop, 3);
        step();
        ShopItem* row = rowOf(shop, "ruby.60");
        ASSERT_NE(row, nullptr);
        tapRow(row);
        std::vector<std::string> shown;
        runUntil([&] {
            for (const ShownPopup& popup : popups()) {
                shown.push_back(popup.message);
            }
            confirmPopupsIfAny();
            return !row->isLocked();
        });
        EXPECT_FALSE(row->isLocked());
        EXPECT_EQ(std::count(shown.begin(), shown.end(), text("MS_BUY_COMPLETE")), 0);
        refreshStatus();
        EXPECT_EQ(status()->getRubyNum(), rubies);
    }
    EXPECT_EQ(receipts(), 0);
}

// Store answers a row cannot sell: prices that are not prices, products the server does not sell.
TEST_F(ShopScreenTest, PricesOutOfRangeAndUnknownProductsAreNotSold) {
    // A store answer naming a product the server does not sell: no row for it.
    MasterDataManager::getInstance()->applyProductDetails(
        {R"({"productId":"ruby.999","price_amount_micros":100000000,"price_currency_code":"JPY"})"}, "1");
    ShopUI* shop = openShop(ShopContent::kTabRuby);
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(rowOf(shop, "ruby.999"), nullptr);
    EXPECT_EQ(rowsOf(shop).size(), 3u);
    shop_support::closeDialog(shop);
    step(3);

    // The store asks a negative price, one beyond any price, and a fair one.
    DesktopPlatform::setSetting("KESTRO_SANDBOX_STORE_PRICES",
                                "ruby.10=-5;ruby.60=99999999999999;ticket.3=360");
    useSandboxStore();
    const int rubies = status()->getRubyNum();
    shop = openShop(ShopContent::kTabRuby);
    ASSERT_NE(shop, nullptr);
    for (const char* productId : {"ruby.10", "ruby.60"}) {
        SCOPED_TRACE(productId);
        ShopItem* row = rowOf(shop, productId);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(showsText(row, "-"));
        tapRow(row);
        EXPECT_EQ(confirmNextPopup(), text("MS_PURCHASE_UNAVAILABLE"));
        ASSERT_TRUE(runUntil([&] { return !row->isLocked(); }));
        EXPECT_TRUE(popups().empty());
    }
    EXPECT_EQ(charged(), 0);
    refreshStatus();
    EXPECT_EQ(status()->getRubyNum(), rubies);
    tapButton(shop, 2);
    step();
    ASSERT_NE(rowOf(shop, "ticket.3"), nullptr);
    EXPECT_TRUE(showsText(rowOf(shop, "ticket.3"), "JPY 360"));
}

// The list is clipped to its view; a row's button scrolled out of it takes no tap.
TEST_F(ShopScreenTest, RowsOutsideTheViewTakeNoTaps) {
    useSandboxStore();
    ShopUI* shop = openShop(ShopContent::kTabRuby);
    ASSERT_NE(shop, nullptr);
    engine::ScrollView* list = shop->getScrollView();
    ShopItem* first = rowOf(shop, "ruby.10");
    ASSERT_NE(first, nullptr);
    kestro::KRButton* buy = findButton(first, 1);
    const float viewTop = list->convertToWorldSpace(engine::Vec2(0, list->getViewSize().height)).y;
    // Lift the list until the button's centre is 5 points above the view's top edge.
    const float lift = viewTop + 5 - centreOf(buy).y;
    list->setContentOffset(list->getContentOffset() + engine::Vec2(0, lift), false);
    step();
    ASSERT_NEAR(centreOf(buy).y, viewTop + 5, 0.5);
    tap(centreOf(buy));
    step(3);
    EXPECT_EQ(charged(), 0);
    EXPECT_FALSE(first->isLocked());

    // 10 points lower, inside the view, the same button buys.
    tap(centreOf(buy) - engine::Vec2(0, 10));
    EXPECT_EQ(charged(), 1);
    ASSERT_TRUE(runUntil([] { return !popups().empty(); }));
    confirmPopupsIfAny();
}

TEST_F(ShopScreenTest, CloseButtonClosesTheShopAndItsCloseCallbackRuns) {
    describeProducts();
    ShopUI::s_defaultShopType = ShopContent::kTabRuby;
    auto* shop = dynamic_cast<ShopUI*>(
        kestro::KRUIManager::s_pInstance->beginDialog("shop.ccbi", [this] { ++closed; }));
    ASSERT_NE(shop, nullptr);
    engine::RefPtr<ShopUI> held(shop);  // looked at after it has closed
    step(2);
    const engine::Vec2 close = centreOf(findButton(shop, 1));
    tap(close);
    tap(close);
    step(3);
    EXPECT_EQ(topDialog<ShopUI>(), nullptr);
    EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace kestro_test
