#pragma once

#include "shop/KROfferWallSdk.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

// The desktop edition's offer wall: a scripted stand-in for the vendor SDK. Showing the wall
// "completes an offer" and earns the configured points; the player's balance lives in a ledger
// file of the writable directory ("offerwall_sandbox.txt"), rewritten atomically after every
// change, so it carries over restarts the way the vendor's servers keep it.
//
// Settings (engine::Config, read at each call so a test can change them between calls):
//   KESTRO_SANDBOX_OFFERWALL_CONNECT   "ok" or "fail"
//   KESTRO_SANDBOX_OFFERWALL_CONTENT   "ok", "none" (nothing to show) or "fail"
//   KESTRO_SANDBOX_OFFERWALL_BALANCE   "ok" or "fail" (the balance query)
//   KESTRO_SANDBOX_OFFERWALL_SPEND     "ok" or "fail"
//   KESTRO_SANDBOX_OFFERWALL_EARN      points one showing of the wall earns (default 30)
//   KESTRO_SANDBOX_DELAY_MS            milliseconds before each answer (default 0)
// A ledger that cannot be read as the sandbox wrote it counts as a balance of 0, with a warning.
class DesktopOfferWall : public KROfferWallSdk {
public:
    static constexpr const char* kLedgerFile = "offerwall_sandbox.txt";

    DesktopOfferWall();

    void connect(const std::string& sdkKey, ConnectListener* listener) override;
    bool isConnected() const override { return m_connected; }
    void requestContent(const std::string& placement, PlacementListener* listener) override;
    void showContent(const std::string& placement) override;
    void getCurrencyBalance(CurrencyBalanceListener* listener) override;
    void spendCurrency(int amount, SpendCurrencyListener* listener) override;
    void trackEvent(const std::string& name) override;
    void trackPurchase(const std::string& productId, const std::string& currencyCode, double price,
                       const std::string& campaignId) override;
    void setContext(void*) override {}
    void deliverAnswers() override;
    void forgetListener(const void* listener) override;

    // The ledger as stored now (read again from the file).
    int64_t getBalance();
    // Earns `points` as a finished offer would (tests and the windowed shell's menu).
    void earn(int64_t points);
    // Writes the balance as it stands, unchecked: a tool for tests of hostile balances.
    void setBalance(int64_t balance);
    // Forgets the connection and every pending answer (a restart of the process).
    void reset();
    // The names of the events tracked so far, oldest first.
    const std::vector<std::string>& getTrackedEvents() const { return m_trackedEvents; }
    int getTrackedPurchaseCount() const { return m_trackedPurchases; }
    int getBalanceQueryCount() const { return m_balanceQueries; }
    int getSpendCount() const { return m_spends; }

private:
    struct Answer {
        std::chrono::steady_clock::time_point due;
        const void* listener;
        std::function<void()> call;
    };

    void _post(const void* listener, std::function<void()> call);
    int64_t _loadBalance() const;
    bool _storeBalance(int64_t balance) const;
    std::string _ledgerPath() const;

    std::deque<Answer> m_answers;
    std::string m_openPlacement;
    PlacementListener* m_placementListener;
    bool m_connected;
    std::vector<std::string> m_trackedEvents;
    int m_trackedPurchases;
    int m_balanceQueries;
    int m_spends;
};
