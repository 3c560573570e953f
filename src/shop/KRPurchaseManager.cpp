/*
 * Takes a purchase from the product list through the store to the server's grant, and sends the
 * server payments that the store still holds open. A purchase moves through the stages Idle,
 * WaitingForProducts, AtStore and AtServer, one at a time, and its serial number lets late answers
 * be recognised and dropped. Payments found at launch or by a restore are packed into batches that
 * go out one after another. In both flows the store is told to finish a transaction only after the
 * server has granted it. Callbacks reach the manager through s_pInstance, because it may have been
 * destroyed while they were pending.
 */
#include "shop/KRPurchaseManager.h"

#include "data/MasterDataManager.h"
#include "data/RecordSupport.h"
#include "engine/base/Log.h"
#include "framework/KRSceneManager.h"
#include "framework/KRUIManager.h"
#include "framework/SceneManager.h"
#include "net/ApiManager.h"
#include "platform/KRDeviceInfo.h"
#include "platform/KRPurchase.h"
#include "shop/ShopSupport_internal.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <unordered_set>

using engine::Json;
using engine::JsonPtr;

namespace kestro {

namespace {

// Decides which proof is read, which server request carries it and which rule applies to finishing
// a transaction.
bool isAmazonBuild() {
    return KRDeviceInfo::getPlatform() == "3";
}

// The product the server sells under the id, or nullptr.
const MasterDataManager::Product* findServerProduct(const std::string& productId) {
    // The result points into the master data's own list, so use it at once and do not keep it
    // across a request.
    MasterDataManager* master = MasterDataManager::getInstance();
    if (!master) {
        return nullptr;
    }
    for (const MasterDataManager::Product& product : master->getProductList()) {
        if (product.productId == productId) {
            return &product;
        }
    }
    return nullptr;
}

// The length of the text once percent-encoded for a form body (RFC 3986 unreserved characters
// stay as they are).
size_t formEncodedLength(const std::string& text) {
    size_t length = 0;
    // Reading the bytes as unsigned matters, because isalnum is undefined for negative values. An
    // encoded byte takes three characters, so "a b" counts 1 + 3 + 1 = 5, and a two-byte UTF-8
    // letter counts 6.
    for (unsigned char c : text) {
        const bool unreserved = std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
        length += unreserved ? 1 : 3;
    }
    return length;
}

// The members of a pending entry that the server reads, per build, and the one that names the
// transaction (what a granted entry is finished with).
const char* const kAndroidMembers[] = {"sku", "purchaseToken", "signature"};
// queueBatches copies exactly three members per entry, so both lists must keep three names.
const char* const kAmazonMembers[] = {"user_id", "sku", "receipt"};

}  // namespace

// The restore under way: how many of its lists the server has still to answer.
struct KRPurchaseManager::Restore {
    // Raised by queueBatches for each batch queued and lowered by onBatchAnswer for each one
    // answered.
    int remaining = 0;
};

KRPurchaseManager* KRPurchaseManager::s_pInstance = nullptr;

// Safe to repeat: when the manager exists, only its update listener is registered again, and a
// purchase under way is left alone.
bool KRPurchaseManager::create() {
    if (s_pInstance) {
        return s_pInstance->_init(false);
    }
    // The instance is assigned before _init runs, so the callbacks passed to the store there can
    // already find it.
    s_pInstance = new (std::nothrow) KRPurchaseManager();
    if (s_pInstance && !s_pInstance->_init(true)) {
        delete s_pInstance;
        s_pInstance = nullptr;
    }
    return s_pInstance != nullptr;
}

void KRPurchaseManager::destroy() {
    if (s_pInstance) {
        s_pInstance->_finalize();
        delete s_pInstance;
        s_pInstance = nullptr;
    }
}

KRPurchaseManager::KRPurchaseManager() {
    _clear();
}

KRPurchaseManager::~KRPurchaseManager() {
    _destroy();
}

bool KRPurchaseManager::_init(bool first) {
    if (KRSceneManager* stage = KRSceneManager::s_pInstance) {
        // Registered once, however often the title screen creates the manager.
        stage->unRegisterUpdateListener(this);
        stage->registerUpdateListener(this);
    }
    // The store is asked for unfinished payments once per manager, not each time create() is
    // called.
    if (first) {
        m_bLookingForPending = true;
        KRPurchase::retryTransactionWithLaunch(
            [](int, const char* list, const char*) {
                if (s_pInstance) {
                    s_pInstance->m_bLookingForPending = false;
                    s_pInstance->onPendingList(list);
                }
            },
            // Nothing pending, or the store could not tell: the next launch asks again.
            [](int, const char*) {
                if (s_pInstance) {
                    s_pInstance->m_bLookingForPending = false;
                }
            });
    }
    return true;
}

// Callbacks are dropped without being called, so a caller whose purchase is under way when the
// manager is destroyed hears nothing more.
void KRPurchaseManager::_clear() {
    m_currentProductId.clear();
    m_bProductsReady = false;
    m_productsSuccess = nullptr;
    m_productsFailure = nullptr;
    m_restoreSuccess = nullptr;
    m_restoreFailure = nullptr;
    m_stage = Stage::Idle;
    m_serial = 0;
    m_purchaseSuccess = nullptr;
    m_purchaseFailure = nullptr;
    m_bProductListAnswered = false;
    m_bLookingForPending = false;
    m_batches.clear();
    m_batchInFlight = false;
    m_batchSerial = 0;
    m_restore.reset();
}

// Takes the manager off the update list before destroy() deletes it; otherwise the scene manager
// would keep a dangling pointer.
void KRPurchaseManager::_finalize() {
    _clear();
    if (KRSceneManager::s_pInstance) {
        KRSceneManager::s_pInstance->unRegisterUpdateListener(this);
    }
}

void KRPurchaseManager::_destroy() {
    _clear();
}

// Purchases advance on callbacks, not on frames.
void KRPurchaseManager::update(float) {}

// ---------------------------------------------------------------------------------------------
// Product details

void KRPurchaseManager::requestProductsInfo(const std::vector<std::string>& productIds,
                                            ProductsSuccess success, Callback failure) {
    // A newer query replaces the callbacks of an older one, so an answer still on its way goes to
    // the newer pair.
    m_productsSuccess = std::move(success);
    m_productsFailure = std::move(failure);
    KRPurchase::resetRequestProduct();
    for (const std::string& productId : productIds) {
        KRPurchase::setRequestProduct(productId.c_str());
    }
    // With no ids the store is not asked, and neither callback runs.
    if (productIds.empty()) {
        return;
    }
    KRPurchase::requestProducts(
        [](int code, const char* list) {
            if (s_pInstance) {
                s_pInstance->onProductsSuccess(code, list);
            }
        },
        [](int code, const char* message) {
            if (s_pInstance) {
                s_pInstance->onProductsFailed(code, message);
            }
        });
}

void KRPurchaseManager::onProductsSuccess(int code, const char* list) {
    JsonPtr details(Json::parse(list ? list : ""));
    // An unreadable answer takes the same path as a store failure, so a purchase waiting for it is
    // ended too.
    if (!details || !details->isArray()) {
        engine::logError("shop", "the store's product details are not a JSON array (%zu bytes)",
                         list ? std::char_traits<char>::length(list) : 0);
        onProductsFailed(code, "");
        return;
    }
    if (m_productsSuccess) {
        m_bProductsReady = true;
        // Called through a copy, because the callback may start another query and so replace the
        // member while it is running.
        ProductsSuccess call = m_productsSuccess;
        call(details.get());
    }
    // While the server's list is outstanding the purchase keeps waiting; the list's own callback
    // then continues it.
    if (m_stage == Stage::WaitingForProducts && m_bProductListAnswered) {
        continueWhenProductsReady();
    }
}

void KRPurchaseManager::onProductsFailed(int, const char*) {
    if (m_productsFailure) {
        Callback call = m_productsFailure;
        call();
    }
    // A failure of a query asked before the server's list came does not end the purchase: the
    // list asks the store again.
    if (m_stage == Stage::WaitingForProducts && m_bProductListAnswered && !m_bProductsReady) {
        failWithMessage("MS_PURCHASE_FAILED", kCodeStoreFailed, "");
    }
}

// ---------------------------------------------------------------------------------------------
// Buying

bool KRPurchaseManager::buy(const std::string& productId, PurchaseCallback success,
                            PurchaseCallback failure) {
    // A refusal returns false and calls neither callback. True means the purchase was accepted,
    // though it may fail before this method returns.
    if (m_stage != Stage::Idle) {
        engine::logInfo("shop", "a purchase is under way; %s is not bought", productId.c_str());
        return false;
    }
    // A new number makes answers meant for an earlier purchase stale, since the callbacks compare
    // the number they captured with this one.
    ++m_serial;
    m_currentProductId = productId;
    m_purchaseSuccess = std::move(success);
    m_purchaseFailure = std::move(failure);
    // Once the store has described the products, later purchases skip the server's list and go
    // straight to the store.
    if (m_bProductsReady) {
        startAtStore();
        return true;
    }
    // The store has not described the products: the server's list asks it (through
    // MasterDataManager::responseShopData), and the purchase goes on when the store answered.
    m_stage = Stage::WaitingForProducts;
    m_bProductListAnswered = false;
    ApiManager* api = ApiManager::getInstance();
    if (!api) {
        // The failure callback runs here, inside buy(), so the caller must be ready for it before
        // buy() returns.
        endPurchase(false, 0, "");
        return true;
    }
    const int serial = m_serial;
    api->requestShopProducts(
        [serial](Json*) {
            KRPurchaseManager* self = s_pInstance;
            if (self && self->m_serial == serial && self->m_stage == Stage::WaitingForProducts) {
                self->m_bProductListAnswered = true;
                self->continueWhenProductsReady();
            }
        },
        [serial](Json*) {
            KRPurchaseManager* self = s_pInstance;
            if (self && self->m_serial == serial && self->m_stage == Stage::WaitingForProducts) {
                self->endPurchase(false, 0, "");
            }
        });
    return true;
}

// Reached from two sides: when the server's list arrives, and when the store's details arrive
// after it. If the details are still missing and the server does sell the product, it returns and
// leaves the purchase waiting for the store.
void KRPurchaseManager::continueWhenProductsReady() {
    if (!m_bProductsReady) {
        // The store is asked only about products the server sells; a product the list lacks
        // is never described, so there is nothing to wait for.
        if (!findServerProduct(m_currentProductId)) {
            engine::logError("shop", "the server does not sell %s", m_currentProductId.c_str());
            failWithMessage("MS_PURCHASE_UNAVAILABLE", kCodeUnavailable, "");
        }
        return;
    }
    startAtStore();
}

void KRPurchaseManager::startAtStore() {
    // Nothing is charged for what the server would not grant, nor (on the ordinary build) for
    // what the store did not describe with a usable price.
    const MasterDataManager::Product* product = findServerProduct(m_currentProductId);
    // The Amazon build is let through without store details; it only needs the product to be on
    // the server's list.
    const bool amazon = isAmazonBuild();
    if (!product || (!amazon && product->storeDetail.empty())) {
        engine::logError("shop", "%s is not sold: %s", m_currentProductId.c_str(),
                         product ? "the store gave it no usable details" : "unknown to the server");
        failWithMessage("MS_PURCHASE_UNAVAILABLE", kCodeUnavailable, "");
        return;
    }
    // Set before the store is called, because the answer handlers ignore whatever arrives in
    // another stage.
    m_stage = Stage::AtStore;
    const int serial = m_serial;
    KRPurchase::purchase(
        m_currentProductId.c_str(),
        [serial](int code, const char* first, const char* second) {
            if (s_pInstance) {
                s_pInstance->onStoreSuccess(serial, code, first, second);
            }
        },
        [serial](int code, const char* message) {
            if (s_pInstance) {
                s_pInstance->onStoreFailure(serial, code, message);
            }
        });
}

void KRPurchaseManager::onStoreSuccess(int serial, int code, const char* first, const char* second) {
    if (serial != m_serial || m_stage != Stage::AtStore) {
        // A second answer for one purchase, or one for a purchase that has ended: the payment
        // (if any) stays open in the store and is delivered at the next launch.
        engine::logWarning("shop",
                           "a store answer without a purchase waiting for it is left for the next launch");
        return;
    }
    if (!m_purchaseSuccess) {
        endPurchase(true, code, "");
        return;
    }
    // Copies: the store's strings live only during this call.
    const std::string a = first ? first : "";
    const std::string b = second ? second : "";
    if (isAmazonBuild()) {
        confirmAmazon(code, a, b);
    } else {
        confirmAndroid(code, a, b);
    }
}

void KRPurchaseManager::onStoreFailure(int serial, int code, const char* message) {
    if (serial != m_serial || m_stage != Stage::AtStore) {
        return;
    }
    const std::string text = message ? message : "";
    // A player who cancelled knows it already, so that case ends without a message; other failures
    // show one first.
    if (code == kCodeCancelled) {
        endPurchase(false, code, text);
    } else {
        failWithMessage("MS_PURCHASE_FAILED", code, text);
    }
}

// The token is read out of the purchase data, because the store needs it to finish the
// transaction. Data without a token, or a proof over the length limit, is not sent, and the
// transaction is left unfinished in the store.
void KRPurchaseManager::confirmAndroid(int code, const std::string& signature, const std::string& data) {
    JsonPtr purchase(Json::parse(data));
    const Json* tokenItem = purchase && purchase->isObject() ? purchase->getMember("purchaseToken") : nullptr;
    const std::string token = tokenItem && tokenItem->isString() ? tokenItem->getString() : "";
    if (token.empty() || token.size() > kMaxProofLength || data.size() > kMaxProofLength ||
        signature.size() > kMaxProofLength) {
        engine::logError("shop", "the store's purchase data for %s cannot be read (%zu bytes)",
                         m_currentProductId.c_str(), data.size());
        failWithMessage("MS_PURCHASE_UNCONFIRMED", kCodeUnconfirmed, "");
        return;
    }
    // Copied because endPurchase clears the member, while the callbacks below may still need the
    // id after that.
    const std::string productId = m_currentProductId;
    confirmWithServer(
        code, data,
        // Only products consumed after the grant are finished.
        [token, productId] {
            MasterDataManager* master = MasterDataManager::getInstance();
            // Other product types are granted but not finished. Without master data the type is
            // unknown, so nothing is finished then either.
            if (master && master->getProduct(productId).productType == 1) {
                KRPurchase::endPurchaseTransaction(token.c_str());
            }
        },
        [productId, data, signature](ServerCallback granted, ServerCallback refused) {
            ApiManager::getInstance()->requestPurchaseAndroid(
                productId.c_str(), data.c_str(), signature.c_str(), std::move(granted), std::move(refused));
        });
}

void KRPurchaseManager::confirmAmazon(int code, const std::string& receipt, const std::string& userId) {
    if (receipt.empty() || userId.empty() || receipt.size() > kMaxProofLength ||
        userId.size() > kMaxProofLength) {
        engine::logError("shop", "the store's receipt for %s cannot be read", m_currentProductId.c_str());
        failWithMessage("MS_PURCHASE_UNCONFIRMED", kCodeUnconfirmed, "");
        return;
    }
    const std::string productId = m_currentProductId;
    // Here the receipt itself names the transaction to finish, whatever the product type, and the
    // user id is the text handed to the buyer's callback.
    confirmWithServer(
        code, userId, [receipt] { KRPurchase::endPurchaseTransaction(receipt.c_str()); },
        [productId, receipt, userId](ServerCallback granted, ServerCallback refused) {
            ApiManager::getInstance()->requestPurchaseAmazon(
                productId.c_str(), receipt.c_str(), userId.c_str(), std::move(granted), std::move(refused));
        });
}

// The shared last step of both builds: `send` issues the request that suits the store, and
// `finish` closes the transaction there. Without an API client the purchase fails and `finish` is
// not called, so the payment stays open.
void KRPurchaseManager::confirmWithServer(int code, const std::string& text, const Callback& finish,
                                          const std::function<void(ServerCallback, ServerCallback)>& send) {
    if (!ApiManager::getInstance()) {
        endPurchase(false, code, text);
        return;
    }
    m_stage = Stage::AtServer;
    const int serial = m_serial;
    // Gives the manager only while this same purchase is still waiting for the server. If it was
    // destroyed, or has moved on to another purchase, the result is null and nobody is notified.
    const auto waiting = [serial] {
        KRPurchaseManager* self = s_pInstance;
        return self && self->m_serial == serial && self->m_stage == Stage::AtServer ? self : nullptr;
    };
    send(
        [waiting, code, text, finish](engine::Json*) {
            // Granted: finished whatever became of the purchase on this side since.
            finish();
            if (KRPurchaseManager* self = waiting()) {
                self->endPurchase(true, code, text);
            }
        },
        [waiting, code, text](engine::Json*) {
            if (KRPurchaseManager* self = waiting()) {
                self->endPurchase(false, code, text);
            }
        });
}

void KRPurchaseManager::endPurchase(bool succeeded, int code, const std::string& text) {
    // The callback is taken out and the state reset before the call, so the callback may start the
    // next purchase with buy() straight away.
    PurchaseCallback call = succeeded ? std::move(m_purchaseSuccess) : std::move(m_purchaseFailure);
    m_purchaseSuccess = nullptr;
    m_purchaseFailure = nullptr;
    m_stage = Stage::Idle;
    m_currentProductId.clear();
    if (call) {
        call(code, text.c_str());
    }
}

void KRPurchaseManager::failWithMessage(const char* key, int code, const std::string& text) {
    // Taken out first so that endPurchase has no failure callback left to run; the caller is told
    // once, when the popup is done.
    PurchaseCallback call = std::move(m_purchaseFailure);
    endPurchase(false, code, text);  // the manager is free at once; the caller hears after the message
    showMessage(key, [call, code, text] {
        if (call) {
            call(code, text.c_str());
        }
    });
}

void KRPurchaseManager::showMessage(const char* key, std::function<void()> then) {
    if (!SceneManager::s_pInstance || !KRUIManager::s_pInstance) {
        // No screen to show it on (a tool without UI): the caller still hears of the failure.
        then();
        return;
    }
    const std::string message = shop_support::message(key);
    SceneManager::s_pInstance->openOneButtonPopup("", message.c_str(), std::move(then), [] {});
}

// ---------------------------------------------------------------------------------------------
// Re-delivery and restore

void KRPurchaseManager::onPendingList(const char* list) {
    // The null restore marks these batches as launch deliveries, which report to no callback.
    if (!queueBatches(list, isAmazonBuild(), nullptr)) {
        engine::logWarning("shop", "the store's pending purchases are not a JSON array; nothing is sent");
        return;
    }
    sendNextBatch();
}

void KRPurchaseManager::restoreTransaction(Callback success, Callback failure) {
    // Replaced even while a restore is running, so its result goes to the most recent caller.
    m_restoreSuccess = std::move(success);
    m_restoreFailure = std::move(failure);
    if (!isAmazonBuild() || m_restore) {
        return;
    }
    m_restore = std::make_shared<Restore>();
    // The callbacks hold the restore weakly and compare it with m_restore. An answer for a restore
    // that has ended or been replaced no longer matches and is dropped.
    std::weak_ptr<Restore> restore = m_restore;
    auto finish = [restore](bool ok) {
        KRPurchaseManager* self = s_pInstance;
        if (!self || !self->m_restore || self->m_restore != restore.lock()) {
            return;
        }
        // Cleared before the call, so the callback may begin a new restore.
        self->m_restore.reset();
        Callback call = ok ? self->m_restoreSuccess : self->m_restoreFailure;
        if (call) {
            call();
        }
    };
    KRPurchase::restoreStart(
        [restore](int, const char* list) {
            KRPurchaseManager* self = s_pInstance;
            if (self && self->m_restore && self->m_restore == restore.lock()) {
                self->onRestoreList(list);
            }
        },
        [finish](int, const char*) { finish(false); });
}

void KRPurchaseManager::onRestoreList(const char* list) {
    // This copy keeps the counter alive after m_restore is reset below.
    const std::shared_ptr<Restore> restore = m_restore;
    if (!queueBatches(list, true, restore)) {
        engine::logError("shop", "the store's restored purchases are not a JSON array");
        m_restore.reset();
        if (Callback call = m_restoreFailure) {
            call();
        }
        return;
    }
    // Nothing was queued, either because the store had no purchases or because all of them were
    // skipped. There is no server answer to wait for, so the restore succeeds now.
    if (restore->remaining == 0) {
        m_restore.reset();
        if (Callback call = m_restoreSuccess) {
            call();
        }
        return;
    }
    sendNextBatch();
}

// Splits the store's list into batches that respect both an entry limit and an encoded-size limit.
// Returns false only when the list is not a JSON array; an empty array is fine and queues nothing.
bool KRPurchaseManager::queueBatches(const char* list, bool amazon, const std::shared_ptr<Restore>& restore) {
    JsonPtr parsed(Json::parse(list ? list : ""));
    if (!parsed || !parsed->isArray()) {
        return false;
    }
    const char* const* members = amazon ? kAmazonMembers : kAndroidMembers;
    const char* proofName = amazon ? "receipt" : "purchaseToken";
    Batch batch;
    JsonPtr entries(Json::createArray());
    size_t bytes = 0;
    int count = 0;
    int skipped = 0;
    auto flush = [&] {
        // Makes flushing an empty batch harmless, so no empty list is sent and `remaining` counts
        // only real batches.
        if (count > 0) {
            batch.amazon = amazon;
            batch.list = entries->toString();
            batch.restore = restore;
            if (restore) {
                ++restore->remaining;
            }
            m_batches.push_back(std::move(batch));
            // The moved-from batch must be replaced by a fresh one before more proofs are added to
            // it.
            batch = Batch();
            entries.reset(Json::createArray());
            bytes = 0;
            count = 0;
        }
    };
    for (const Json* element = parsed->getChild(); element; element = element->getNext()) {
        // An entry that names no transaction, or that no list the server takes could carry, can
        // be neither granted nor finished: it stays in the store untouched.
        const std::string proof = element->isObject() ? record::readString(element, proofName) : "";
        if (proof.empty()) {
            ++skipped;
            continue;
        }
        JsonPtr entry(Json::createObject());
        for (int i = 0; i < 3; ++i) {
            entry->append(members[i], Json::createString(record::readString(element, members[i])));
        }
        // Measured as the form body will carry it: {"sku":"a"} has 4 plain and 7 escaped
        // characters, so 4 + 21 = 25, and the comma makes it 28.
        const size_t size = formEncodedLength(entry->toString()) + 3;  // and the separating comma
        if (size > kRedeliveryBytes) {
            ++skipped;
            continue;
        }
        // Checked before the entry is added, so the entry that would break a limit opens the next
        // batch instead.
        if (count == kRedeliveryEntries || bytes + size > kRedeliveryBytes) {
            flush();
        }
        // release() hands the entry over to the array, which owns it from here on.
        entries->append(entry.release());
        batch.proofs.push_back(proof);
        bytes += size;
        ++count;
    }
    // Queues the last, partly filled batch, which the loop itself never flushes.
    flush();
    if (skipped > 0) {
        engine::logWarning("shop", "%d purchase entries of the store cannot be sent to the server", skipped);
    }
    return true;
}

void KRPurchaseManager::sendNextBatch() {
    ApiManager* api = ApiManager::getInstance();
    // One batch is on its way at a time. Without an API client the queue is kept, and the next
    // call tries again.
    if (m_batchInFlight || m_batches.empty() || !api) {
        return;
    }
    m_batchInFlight = true;
    const int serial = ++m_batchSerial;
    // The batch stays at the front of the queue until its answer comes; onBatchAnswer removes it.
    const Batch& batch = m_batches.front();
    auto success = [serial](Json* answer) {
        if (s_pInstance) {
            s_pInstance->onBatchAnswer(serial, answer);
        }
    };
    auto failure = [serial](Json*) {
        if (s_pInstance) {
            s_pInstance->onBatchAnswer(serial, nullptr);
        }
    };
    if (batch.amazon) {
        api->requestPurchaseRetryAmazon(batch.list.c_str(), success, failure);
    } else {
        api->requestPurchaseRetryAndroid(batch.list.c_str(), success, failure);
    }
}

void KRPurchaseManager::onBatchAnswer(int serial, Json* answer) {
    // Drops a repeated answer, and one that belongs to an earlier batch.
    if (serial != m_batchSerial || !m_batchInFlight || m_batches.empty()) {
        return;
    }
    // Moved out before the pop, since its proofs and its restore are still needed below.
    Batch batch = std::move(m_batches.front());
    m_batches.pop_front();
    m_batchInFlight = false;
    if (answer) {
        // Only what this list held is finished, each once, in the server's order.
        const char* code = batch.amazon ? "040009" : "040007";
        // The ordinary build's answer calls the proof "token", while the list that was sent calls
        // it "purchaseToken".
        const char* name = batch.amazon ? "receipt" : "token";
        std::unordered_set<std::string> open(batch.proofs.begin(), batch.proofs.end());
        const Json* granted = answer->getMember(code);
        for (const Json* item = granted && granted->isArray() ? granted->getChild() : nullptr; item;
             item = item->getNext()) {
            const std::string proof = item->isObject() ? record::readString(item, name) : "";
            // erase() gives 1 only the first time a proof is seen. If A and B were sent and the
            // server names A, A and C, only A is finished; B stays open in the store.
            if (open.erase(proof) > 0) {
                KRPurchase::endPurchaseTransaction(proof.c_str());
            }
        }
    } else {
        // The server could not be reached: the rest of these lists would fail the same way.
        // They stay in the store for the next launch (or the next restore).
        m_batches.erase(
            std::remove_if(m_batches.begin(), m_batches.end(),
                           [&batch](const Batch& other) { return other.restore == batch.restore; }),
            m_batches.end());
    }
    if (batch.restore && batch.restore == m_restore) {
        // A failure ends the restore at once without counting down. Otherwise two batches count 2,
        // 1, 0, and success is reported only at 0.
        if (!answer || --batch.restore->remaining == 0) {
            m_restore.reset();
            if (Callback call = answer ? m_restoreSuccess : m_restoreFailure) {
                call();
            }
        }
    }
    // Goes on after a failure as well, because batches of the other group may still be waiting.
    sendNextBatch();
}

}  // namespace kestro
