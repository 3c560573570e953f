// The store's codes (040004 to 040009): purchases are granted only on a proof the sandbox
// store's key verifies, each proof once, to one account; re-delivery lists answer what the game
// may finish.
#include "server/api/RuleHandlers_internal.h"

#include "server/CleanText.h"

#include <functional>

namespace server::rules {

using engine::Json;
using engine::JsonPtr;

namespace {

// Longest purchase token, receipt, signature or purchase data accepted.
const size_t kMaxProof = 8192;
// Most entries of one re-delivery list; a player never has this many purchases pending.
const int kMaxPending = 100;

const Product* findProduct(const std::vector<Product>& products, const std::string& productId) {
    for (const Product& product : products) {
        if (product.productId == productId) {
            return &product;
        }
    }
    return nullptr;
}

std::string textMember(const Json* object, const char* name) {
    const Json* item = member(object, name);
    return item && item->isString() ? item->getString() : std::string();
}

// Whether the ledger knows the key; `mine` tells whether it was granted to this account.
bool known(Call& call, const std::string& key, bool& mine) {
    Receipt receipt;
    if (!call.transaction.findReceipt(key, receipt)) {
        return false;
    }
    mine = receipt.accountId == call.account.id;
    return true;
}

// Grants a verified purchase once; false when the balance cannot take it.
bool grantPurchase(Call& call, const std::string& key, const Product& product) {
    if (!grantAsset(call.account, product.assetId, product.assetNum, call.now)) {
        return false;
    }
    call.transaction.addReceipt({key, call.account.id, product.productId, call.now});
    return true;
}

Json* grantResult(int granted, const Product& product) {
    Json* result = Json::createObject();
    result->append("granted", integer(granted));
    result->append("product_id", Json::createString(product.productId));
    result->append("asset_id", integer(product.assetId));
    result->append("asset_num", integer(product.assetNum));
    return result;
}

bool refuseUnverified(Call& call) {
    return call.refuse("Purchase not confirmed",
                       "The purchase could not be confirmed with the store. It stays open and is tried again "
                       "at the next start.");
}

bool refuseForeign(Call& call) {
    return call.refuse("Purchase not confirmed", "This purchase was already granted to another player.");
}

bool refuseFull(Call& call) {
    return call.refuse("Balance full", "You hold as many of these as a player can.");
}

// The single purchase forms: a verified proof grants its product once; the same proof again from
// this account answers that nothing more was granted.
bool grantOnce(Call& call, const std::string& key, const Product& product) {
    bool mine = false;
    if (known(call, key, mine)) {
        if (!mine) {
            return refuseForeign(call);
        }
        call.setResult(grantResult(0, product));
        return true;
    }
    if (!grantPurchase(call, key, product)) {
        return refuseFull(call);
    }
    call.setResult(grantResult(1, product));
    return true;
}

// One entry of a re-delivery list: finishable when this account was granted it before, or when
// `verified` gives its product and the grant is made now.
bool finishable(Call& call, const std::string& key, const std::function<const Product*()>& verified) {
    bool mine = false;
    if (known(call, key, mine)) {
        return mine;
    }
    const Product* product = verified();
    return product && grantPurchase(call, key, *product);
}

// The purchase data of the Android form: a JSON object inserted as the store wrote it (whose
// bytes the signature covers), or the same text as a JSON string.
bool purchaseData(const Call& call, std::string& data) {
    const Json* receipt = member(call.item.params.get(), "receipt");
    if (receipt && receipt->isString()) {
        data = receipt->getString();
        return true;
    }
    std::vector<std::pair<std::string, std::string_view>> members;
    if (!receipt || !receipt->isObject() || !splitObject(call.item.text, 16, 16, members)) {
        return false;
    }
    for (const auto& [name, value] : members) {
        if (name == "receipt") {
            data = std::string(value);
            return true;
        }
    }
    return false;
}

}  // namespace

bool purchaseIos(Call& call) {
    return call.refuse("Store not supported", "Purchases from this store are not handled by this server.");
}

bool restoreIos(Call& call) {
    return call.refuse("Store not supported", "Purchases from this store cannot be restored by this server.");
}

bool purchaseAndroid(Call& call) {
    std::string data;
    std::string signature;
    if (!purchaseData(call, data) || data.size() > kMaxProof ||
        !readString(call.item.params.get(), "signature", kMaxProof, signature)) {
        return call.malformed();
    }
    JsonPtr purchase(Json::parse(data));
    if (!call.verifier.verify(data, signature) || !purchase || !purchase->isObject()) {
        return refuseUnverified(call);
    }
    const std::string token = textMember(purchase.get(), "purchaseToken");
    const Product* product = findProduct(call.settings.products, textMember(purchase.get(), "productId"));
    const Json* state = member(purchase.get(), "purchaseState");
    if (textMember(purchase.get(), "packageName") != call.settings.packageName || !product || token.empty() ||
        (state && (!state->isNumber() || state->getInt() != 0))) {
        return refuseUnverified(call);
    }
    return grantOnce(call, "android:" + token, *product);
}

bool redeliverAndroid(Call& call) {
    std::string packageName;
    const Json* list = member(call.item.params.get(), "receiptList");
    if (!readString(call.item.params.get(), "packageName", 200, packageName) || !list || !list->isArray() ||
        list->getSize() > kMaxPending) {
        return call.malformed();
    }
    if (packageName != call.settings.packageName) {
        return call.refuse("Purchase not confirmed", "These purchases were made for another application.");
    }
    Json* finish = Json::createArray();
    call.setResult(finish);
    for (const Json* entry = list->getChild(); entry; entry = entry->getNext()) {
        const std::string token = textMember(entry, "purchaseToken");
        const std::string sku = textMember(entry, "sku");
        if (token.empty() || token.size() > kMaxProof) {
            continue;
        }
        // Without the purchase data the token itself is the proof: the store signed it.
        auto verified = [&]() -> const Product* {
            JsonPtr payload;
            const Product* product = findProduct(call.settings.products, sku);
            return product && call.verifier.verifyToken(token, payload) &&
                           textMember(payload.get(), "packageName") == call.settings.packageName &&
                           textMember(payload.get(), "productId") == sku
                       ? product
                       : nullptr;
        };
        if (finishable(call, "android:" + token, verified)) {
            finish->append(Json::createObject())->append("token", Json::createString(token));
        }
    }
    return true;
}

namespace {

// An Amazon receipt id signed by the store, for the product `sku` (empty: any) and this user.
const Product* verifyAmazon(Call& call, const std::string& receipt, const std::string& userId,
                            const std::string& sku) {
    JsonPtr payload;
    if (receipt.size() > kMaxProof || !call.verifier.verifyToken(receipt, payload) || userId.empty() ||
        textMember(payload.get(), "userId") != userId) {
        return nullptr;
    }
    const std::string productId = textMember(payload.get(), "sku");
    if (!sku.empty() && sku != productId) {
        return nullptr;
    }
    return findProduct(call.settings.amazonProducts, productId);
}

}  // namespace

bool purchaseAmazon(Call& call) {
    std::string userId;
    std::string receipt;
    if (!readString(call.item.params.get(), "user_id", 200, userId) ||
        !readString(call.item.params.get(), "receipt", kMaxProof, receipt) || receipt.empty()) {
        return call.malformed();
    }
    const Product* product = verifyAmazon(call, receipt, userId, "");
    if (!product) {
        return refuseUnverified(call);
    }
    return grantOnce(call, "amazon:" + receipt, *product);
}

bool redeliverAmazon(Call& call) {
    const Json* list = member(call.item.params.get(), "receiptList");
    if (!list || !list->isArray() || list->getSize() > kMaxPending) {
        return call.malformed();
    }
    Json* finish = Json::createArray();
    call.setResult(finish);
    for (const Json* entry = list->getChild(); entry; entry = entry->getNext()) {
        const std::string receipt = textMember(entry, "receipt");
        if (receipt.empty() || receipt.size() > kMaxProof) {
            continue;
        }
        auto verified = [&] {
            return verifyAmazon(call, receipt, textMember(entry, "user_id"), textMember(entry, "sku"));
        };
        if (finishable(call, "amazon:" + receipt, verified)) {
            finish->append(Json::createObject())->append("receipt", Json::createString(receipt));
        }
    }
    return true;
}

}  // namespace server::rules
