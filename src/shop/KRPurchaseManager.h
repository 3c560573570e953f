// src/shop: purchases, currencies and rewards. KRPurchaseManager runs the store purchase flow:
// the store's product details, buying through the store with the grant confirmed by the game
// server, re-delivery of paid but unfinished purchases at launch, and restore on the Amazon
// build. Depends on the store bridge (src/platform KRPurchase, KRDeviceInfo), the server
// catalogue (src/net ApiManager), the products of the master data (src/data MasterDataManager),
// the update listeners of the screen stack and the message popups (src/framework). The shop
// screens and dialogs that start purchases build on this header.
#pragma once

#include "engine/storage/Json.h"
#include "framework/KRUpdateListener.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestro {

// The native side of the store purchase flow.
//
// Money rule: the store takes the payment, the game server grants the goods after it has
// verified the store's proof, and only then is the store transaction finished (consumed). A
// purchase whose grant did not go through, whatever stopped it (the network, the server, a crash
// or a kill of the process at any moment), stays unfinished in the store and is sent to the
// server again at the next launch; the server grants each proof once, so re-sending never grants
// twice. Nothing on this side ever finishes a transaction the server has not listed as granted.
//
// Messages: failures found here are shown to the player in a one-button popup with a message key
// before the caller's failure callback runs (as ApiManager does for the server's failures):
// "MS_PURCHASE_FAILED" when the store fails (a purchase the player cancelled shows nothing) or
// cannot describe the products, "MS_PURCHASE_UNAVAILABLE" when the product is not sold (unknown
// to the server, or on the ordinary build not described by the store with a usable price; nothing
// is charged), "MS_PURCHASE_UNCONFIRMED" when the store says paid but its answer cannot be read
// (the purchase stays open in the store and arrives at the next launch). Server failures are
// shown by ApiManager's error policy.
//
// Singleton; main thread only. Every callback runs on the main thread, from a store answer (the
// platform's queue) or a server answer (the engine's frame).
class KRPurchaseManager final : public KRUpdateListener {
public:
    // Product details: the store's detail list (a JSON array, one element per described
    // product), valid during the call only.
    using ProductsSuccess = std::function<void(engine::Json*)>;
    using Callback = std::function<void()>;
    // Purchase outcome: (code, text). Success: the store's code and the purchase data (ordinary
    // build) or the store's user id (Amazon build). Failure: the store's code and message, the
    // code of the store's success and its purchase data or user id when the server refused, or one
    // of the codes below with "". The text is valid during the call only.
    using PurchaseCallback = std::function<void(int, const char*)>;

    // The store plug-in's code of a purchase the player cancelled.
    static constexpr int kCodeCancelled = 1;
    // Failures found on this side (the stores' own codes are never negative).
    static constexpr int kCodeUnavailable = -1;  // not sold: nothing was charged
    static constexpr int kCodeUnconfirmed = -2;  // the store's answer cannot be read
    static constexpr int kCodeStoreFailed = -3;  // the store could not describe the products
    // Pending purchases go to the server in lists of at most this many entries and this many
    // bytes of form-encoded entries (a request every game server takes), one list after the
    // other. An entry that does not fit into a list alone is never sent.
    static constexpr int kRedeliveryEntries = 100;
    static constexpr size_t kRedeliveryBytes = 6000;
    // Purchase data, signatures, receipts and user ids longer than this are not the store's.
    static constexpr size_t kMaxProofLength = 8192;

    static KRPurchaseManager* s_pInstance;

    // The first call creates the manager and starts the re-delivery of pending purchases; later
    // calls only register the manager as an update listener again. Returns success. The title
    // screen calls it once authentication has succeeded, before the login request.
    static bool create();
    static void destroy();
    static KRPurchaseManager* getInstance() { return s_pInstance; }

    // Per-frame update: nothing to do, the flow runs on answers.
    void update(float dt) override;

    // Asks the store for the details of the products, replacing the callbacks given earlier.
    // With an empty list nothing is asked and no callback runs. A detail list that is not a JSON
    // array counts as the store's failure. Called by MasterDataManager::responseShopData.
    void requestProductsInfo(const std::vector<std::string>& productIds, ProductsSuccess success,
                             Callback failure);

    // Buys one product and has the server grant it. Exactly one of the callbacks runs, once
    // (none when `success` is empty and the store says paid: that purchase is left for the next
    // launch). When the store has not described the products yet, the server's product list is
    // asked for first (failure(0, "") when that fails) and the purchase goes on once the store
    // has answered. Returns false, and runs neither callback, while another purchase is under
    // way: a second tap never starts a second payment.
    bool buy(const std::string& productId, PurchaseCallback success, PurchaseCallback failure);

    // Restores earlier purchases (Amazon build only; elsewhere nothing happens and no callback
    // runs): each restored receipt goes to the server and those it lists are finished. Success
    // once every list the server was sent answered; failure when the store or a list failed. A
    // restore asked for while one runs gives its callbacks to the running one.
    void restoreTransaction(Callback success, Callback failure);

    // The store has described the products at least once (until the manager goes).
    bool isProductsReady() const { return m_bProductsReady; }
    // A purchase is under way (from buy until its callback).
    bool isPurchasing() const { return m_stage != Stage::Idle; }
    // The launch's pending purchases are being looked for, or pending or restored purchases are
    // being sent to the server.
    bool isRedelivering() const { return m_bLookingForPending || m_batchInFlight || !m_batches.empty(); }

    KRPurchaseManager(const KRPurchaseManager&) = delete;
    KRPurchaseManager& operator=(const KRPurchaseManager&) = delete;

private:
    struct Restore;

    enum class Stage {
        Idle,
        WaitingForProducts,  // the server's product list, then the store's details
        AtStore,
        AtServer,
    };

    // One list of pending or restored purchases for the server.
    struct Batch {
        bool amazon = false;
        // The list as the server is sent it (a JSON array text) and the proofs it holds (purchase
        // tokens or receipt ids): the only transactions its answer may finish.
        std::string list;
        std::vector<std::string> proofs;
        // The restore the list belongs to; null for the launch's re-delivery.
        std::shared_ptr<Restore> restore;
    };

    KRPurchaseManager();
    ~KRPurchaseManager();
    bool _init(bool first);
    void _clear();
    void _finalize();
    void _destroy();

    // Store answers (through KRPurchase's slots).
    void onProductsSuccess(int code, const char* list);
    void onProductsFailed(int code, const char* message);
    void onStoreSuccess(int serial, int code, const char* first, const char* second);
    void onStoreFailure(int serial, int code, const char* message);
    void onPendingList(const char* list);
    void onRestoreList(const char* list);

    // Purchase steps.
    void continueWhenProductsReady();
    void startAtStore();
    void confirmAndroid(int code, const std::string& signature, const std::string& data);
    void confirmAmazon(int code, const std::string& receipt, const std::string& userId);
    // Sends the confirmation through `send` (given the server's two callbacks); when the server
    // granted, `finish` finishes the store transaction and the purchase succeeds with (code,
    // text), otherwise it fails with them.
    using ServerCallback = std::function<void(engine::Json*)>;
    void confirmWithServer(int code, const std::string& text, const Callback& finish,
                           const std::function<void(ServerCallback, ServerCallback)>& send);
    // Ends the purchase under way with its success or failure callback: the manager is free
    // again before the callback runs.
    void endPurchase(bool succeeded, int code, const std::string& text);
    // Shows the message (a key), then fails.
    void failWithMessage(const char* key, int code, const std::string& text);

    // Re-delivery: splits a store list into batches (false when it is not a JSON array).
    bool queueBatches(const char* list, bool amazon, const std::shared_ptr<Restore>& restore);
    void sendNextBatch();
    void onBatchAnswer(int serial, engine::Json* answer);

    static void showMessage(const char* key, std::function<void()> then);

    std::string m_currentProductId;
    bool m_bProductsReady;
    ProductsSuccess m_productsSuccess;
    Callback m_productsFailure;
    Callback m_restoreSuccess;
    Callback m_restoreFailure;

    // The purchase under way: its stage, its number (answers of an earlier one are ignored),
    // its callbacks and, while it waits for the products, whether the server's list answered.
    Stage m_stage;
    int m_serial;
    PurchaseCallback m_purchaseSuccess;
    PurchaseCallback m_purchaseFailure;
    bool m_bProductListAnswered;

    bool m_bLookingForPending;
    std::deque<Batch> m_batches;
    bool m_batchInFlight;
    int m_batchSerial;
    std::shared_ptr<Restore> m_restore;
};

}  // namespace kestro
