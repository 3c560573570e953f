// src/shop: the earning side of the economy: interstitial pacing, the offer wall and its point
// sync with the server. Builds on the platform bridge (src/platform), the API client (src/net),
// the user data store (src/data) and the framework's popups and update listeners.
#pragma once

#include <string>

// The offer-wall SDK as the game uses it: connect, one placement ("OfferWall") whose content is
// requested and shown, the player's balance of the wall's own currency, spending it, and event
// and purchase tracking. A platform supplies the implementation (the desktop edition a sandbox);
// every listener call comes on the main thread, from deliverAnswers(), never from inside the
// call that asked for it.
class KROfferWallSdk {
public:
    class ConnectListener {
    public:
        virtual void onConnectSuccess() = 0;
        virtual void onConnectFailure() = 0;

    protected:
        ~ConnectListener() = default;
    };

    class PlacementListener {
    public:
        // The request was answered; `contentAvailable` false means there is nothing to show.
        virtual void onRequestSuccess(const std::string& placement, bool contentAvailable) = 0;
        virtual void onRequestFailure(const std::string& placement, const std::string& error) = 0;
        virtual void onContentReady(const std::string& placement) = 0;
        virtual void onContentShow(const std::string& placement) = 0;
        virtual void onContentDismiss(const std::string& placement) = 0;
        virtual void onPurchaseRequest(const std::string& placement, const std::string& productId) = 0;
        virtual void onRewardRequest(const std::string& placement, const std::string& itemId,
                                     int quantity) = 0;

    protected:
        ~PlacementListener() = default;
    };

    class CurrencyBalanceListener {
    public:
        virtual void onGetCurrencyBalanceResponse(const std::string& currencyName, int balance) = 0;
        virtual void onGetCurrencyBalanceResponseFailure(const std::string& error) = 0;

    protected:
        ~CurrencyBalanceListener() = default;
    };

    class SpendCurrencyListener {
    public:
        // `balance` is what the player holds after the spend.
        virtual void onSpendCurrencyResponse(const std::string& currencyName, int balance) = 0;
        virtual void onSpendCurrencyResponseFailure(const std::string& error) = 0;

    protected:
        ~SpendCurrencyListener() = default;
    };

    virtual ~KROfferWallSdk() = default;

    // The implementation in use (the desktop sandbox unless one was installed); never null.
    static KROfferWallSdk* getInstance();
    // Installs `sdk` (owned by the caller; nullptr goes back to the sandbox).
    static void setInstance(KROfferWallSdk* sdk);

    virtual void connect(const std::string& sdkKey, ConnectListener* listener) = 0;
    virtual bool isConnected() const = 0;
    virtual void requestContent(const std::string& placement, PlacementListener* listener) = 0;
    virtual void showContent(const std::string& placement) = 0;
    virtual void getCurrencyBalance(CurrencyBalanceListener* listener) = 0;
    virtual void spendCurrency(int amount, SpendCurrencyListener* listener) = 0;
    virtual void trackEvent(const std::string& name) = 0;
    virtual void trackPurchase(const std::string& productId, const std::string& currencyCode, double price,
                               const std::string& campaignId) = 0;
    // The platform's context object for the SDK (the activity on the JVM side).
    virtual void setContext(void* context) = 0;

    // Runs the listener calls that are due. The game calls it once per frame.
    virtual void deliverAnswers() = 0;
    // Drops every pending call to a listener that is going away.
    virtual void forgetListener(const void* listener) = 0;
};
