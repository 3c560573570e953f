/*
 * Rebuilds the rows of one shop tab inside the scroll view's container. switchState copies the
 * master data the tab needs, works out the list's height from it and lets RowPlacer set one
 * ShopItem after another from the top edge down. The height has to be known first, because y grows
 * upward and the rows are measured from the top. createRow may give null; such an entry is passed
 * over and takes up no place.
 */
#include "shop/ShopContent.h"

#include <algorithm>

#include "data/MasterDataManager.h"
#include "engine/base/Log.h"
#include "framework/KRResourceManager.h"
#include "shop/ShopItem.h"
#include "shop/ShopSupport_internal.h"

namespace {

constexpr const char* kRowLayout = "shop_item.ccbi";
// Room above the first row's centre and below the last row, with the 120 of each row.
constexpr float kListMargin = 130.0f;
constexpr float kFirstRowDrop = 60.0f;

ShopItem* createRow() {
    kestro::KRResourceManager* resources = kestro::KRResourceManager::s_pInstance;
    engine::Node* node = resources != nullptr ? resources->createNodeFromResource(
                                                    kRowLayout, kestro::KRResourceManager::kLayoutDirectory)
                                              : nullptr;
    auto* row = dynamic_cast<ShopItem*>(node);
    if (row == nullptr && node != nullptr) {
        engine::logError("shop", "the root of %s is not a ShopItem; row left out", kRowLayout);
    }
    return row;
}

// Places rows from the top of a list of height `height` down.
class RowPlacer {
public:
    RowPlacer(ShopContent* list, float height) : m_list(list), m_y(height - kFirstRowDrop) {}

    void add(ShopItem* row) {
        // The first row keeps the starting y and later rows step down first: a height of 490 puts
        // three rows at 430, 310 and 190.
        if (!m_first) {
            m_y -= ShopContent::kRowHeight;
        }
        m_first = false;
        row->setPosition(ShopContent::kWidth / 2, m_y);
        m_list->addChild(row);
    }

private:
    ShopContent* m_list;
    float m_y;
    bool m_first = true;
};

}  // namespace

ShopContent* ShopContent::create() {
    return kestro::createLayoutNode<ShopContent>();
}

void ShopContent::switchState(SHOP_TYPE tab) {
    // A removed row with a request under way lives on through the references its callbacks hold.
    removeAllChildren();
    const MasterDataManager* master = MasterDataManager::getInstance();
    // Copies: filling a row must not depend on the master lists staying as they are.
    const std::vector<MasterDataManager::ExchangeProduct> exchanges =
        master != nullptr && tab == kTabExchange ? master->getExchangeProductList()
                                                 : std::vector<MasterDataManager::ExchangeProduct>();
    const std::vector<MasterDataManager::Product> products =
        master != nullptr && (tab == kTabRuby || tab == kTabTicket)
            ? master->getProductList()
            : std::vector<MasterDataManager::Product>();
    const size_t count = tab == kTabExchange ? exchanges.size() : products.size();
    // Three exchange items give 3 * 120 + 130 = 490; two give 370, which is raised to 380.
    const float height = std::max(kRowHeight * static_cast<float>(count) + kListMargin, kMinHeight);

    RowPlacer placer(this, height);
    for (const MasterDataManager::ExchangeProduct& exchange : exchanges) {
        if (ShopItem* row = createRow()) {
            row->setExchangeProduct(exchange);
            placer.add(row);
        }
    }
    // Tabs other than the ruby one get the ticket id, which matters only on the ticket tab, as the
    // others have no products to loop over.
    const int assetId = tab == kTabRuby ? shop_support::kAssetRuby : shop_support::kAssetStoryTicket;
    for (const MasterDataManager::Product& product : products) {
        if (product.assetId != assetId) {
            continue;
        }
        if (ShopItem* row = createRow()) {
            row->setProduct(product);
            placer.add(row);
        }
    }
    setContentSize(engine::Size(kWidth, height));
}
