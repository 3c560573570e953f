/*
 * Simulates an offer wall on the desktop, with outcomes and delay read from configuration and the
 * balance kept in a small text file. Each request posts its answer to a queue, and nothing reaches
 * a listener until deliverAnswers runs, even with a delay of zero. Content follows a fixed path:
 * connect, requestContent, showContent, then a dismissal that earns points. Listeners are held as
 * raw pointers, so forgetListener must be called before one is destroyed.
 */
#include "shop/DesktopOfferWall.h"

#include "engine/base/Config.h"
#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <utility>

namespace {

constexpr const char* kArea = "offerwall";
constexpr const char* kCurrency = "points";

// Lower-cases the value, so "OK" and "ok" mean the same. The unsigned char parameter matters
// because std::tolower is undefined for negative values other than EOF.
std::string setting(const char* key, const char* fallback) {
    std::string value = engine::Config::getInstance().get(key, fallback);
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return value;
}

bool succeeds(const char* key) {
    return setting(key, "ok") == "ok";
}

int64_t intSetting(const char* key, int64_t fallback) {
    std::string text = engine::Config::getInstance().get(key, "");
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number that fits: "30" gives 30, while "", "30x", "+30" or an
    // overflowing value gives the fallback.
    return (error == std::errc() && end == text.data() + text.size()) ? value : fallback;
}

// The SDK reports balances as an int; a ledger beyond that range is reported at the nearest end.
int toReported(int64_t balance) {
    return static_cast<int>(std::clamp<int64_t>(balance, INT_MIN, INT_MAX));
}

}  // namespace

DesktopOfferWall::DesktopOfferWall()
    : m_placementListener(nullptr),
      m_connected(false),
      m_trackedPurchases(0),
      m_balanceQueries(0),
      m_spends(0) {}

void DesktopOfferWall::connect(const std::string& sdkKey, ConnectListener* listener) {
    // The outcome is fixed when the request is made; changing the setting before delivery does not
    // alter this answer.
    bool ok = succeeds("KESTRO_SANDBOX_OFFERWALL_CONNECT") && !sdkKey.empty();
    _post(listener, [this, ok, listener] {
        // A later failed connect does not undo an earlier success. This happens on delivery and
        // also without a listener, so a request made before deliverAnswers has run still counts as
        // not connected.
        m_connected = m_connected || ok;
        if (!listener) {
            return;
        }
        if (ok) {
            listener->onConnectSuccess();
        } else {
            listener->onConnectFailure();
        }
    });
}

void DesktopOfferWall::requestContent(const std::string& placement, PlacementListener* listener) {
    std::string outcome = m_connected ? setting("KESTRO_SANDBOX_OFFERWALL_CONTENT", "ok") : "fail";
    _post(listener, [this, placement, listener, outcome] {
        if (!listener) {
            return;
        }
        if (outcome == "fail") {
            listener->onRequestFailure(placement, "offer wall unavailable");
            return;
        }
        // Any outcome other than "fail" or "ok", such as "none", is a successful request with no
        // content to show.
        bool available = outcome == "ok";
        listener->onRequestSuccess(placement, available);
        if (available) {
            // Remembered before onContentReady, so the listener may call showContent from inside
            // that callback.
            m_openPlacement = placement;
            m_placementListener = listener;
            listener->onContentReady(placement);
        }
    });
}

void DesktopOfferWall::showContent(const std::string& placement) {
    // Only the placement most recently reported ready can be shown, and only once, since the
    // fields are emptied below.
    if (placement != m_openPlacement || !m_placementListener) {
        return;
    }
    PlacementListener* listener = m_placementListener;
    m_openPlacement.clear();
    m_placementListener = nullptr;
    _post(listener, [listener, placement] { listener->onContentShow(placement); });
    // The player completes one offer and closes the wall.
    _post(listener, [this, listener, placement] {
        // The points are stored before the dismissal is reported, so a balance asked for in that
        // callback already includes them.
        earn(intSetting("KESTRO_SANDBOX_OFFERWALL_EARN", 30));
        listener->onContentDismiss(placement);
    });
}

void DesktopOfferWall::getCurrencyBalance(CurrencyBalanceListener* listener) {
    ++m_balanceQueries;
    bool ok = m_connected && succeeds("KESTRO_SANDBOX_OFFERWALL_BALANCE");
    _post(listener, [this, ok, listener] {
        if (!listener) {
            return;
        }
        if (ok) {
            // The ledger is read on delivery, so points earned while the answer was waiting are
            // counted.
            listener->onGetCurrencyBalanceResponse(kCurrency, toReported(_loadBalance()));
        } else {
            listener->onGetCurrencyBalanceResponseFailure("balance unavailable");
        }
    });
}

void DesktopOfferWall::spendCurrency(int amount, SpendCurrencyListener* listener) {
    ++m_spends;
    bool ok = m_connected && succeeds("KESTRO_SANDBOX_OFFERWALL_SPEND");
    _post(listener, [this, ok, amount, listener] {
        // The balance is checked and changed when the answer comes, as the vendor's servers
        // would: the player may have earned in between.
        int64_t balance = _loadBalance();
        // The checks run in order and the ledger is written only when the earlier ones pass. From
        // a balance of 30, spending 20 stores and reports 10, while spending 40 fails and leaves
        // 30. Since the amount is then between 1 and the balance, the subtraction cannot overflow.
        const char* error = nullptr;
        if (!ok) {
            error = "spend refused";
        } else if (amount <= 0 || amount > balance) {
            error = "not enough currency";
        } else if (!_storeBalance(balance - amount)) {
            error = "ledger not written";
        }
        // Tested only after the ledger was changed, so a spend without a listener still takes the
        // points.
        if (!listener) {
            return;
        }
        if (error) {
            listener->onSpendCurrencyResponseFailure(error);
        } else {
            listener->onSpendCurrencyResponse(kCurrency, toReported(balance - amount));
        }
    });
}

void DesktopOfferWall::trackEvent(const std::string& name) {
    m_trackedEvents.push_back(name);
}

void DesktopOfferWall::trackPurchase(const std::string&, const std::string&, double, const std::string&) {
    ++m_trackedPurchases;
}

void DesktopOfferWall::deliverAnswers() {
    auto now = std::chrono::steady_clock::now();
    // An answer may post further answers; those wait for the next pass.
    size_t count = m_answers.size();
    // The queue is ordered by due time, so the first answer not yet due ends the pass. The empty
    // check is needed because a call may shrink the queue through forgetListener or reset.
    for (size_t i = 0; i < count && !m_answers.empty() && m_answers.front().due <= now; ++i) {
        // Taken out of the queue before it runs, because the call may add or erase entries and
        // would otherwise invalidate the one being executed.
        Answer answer = std::move(m_answers.front());
        m_answers.pop_front();
        answer.call();
    }
}

// Removes the listener's waiting answers together with their effects: a spend not yet delivered
// leaves the ledger untouched, and a dropped dismissal earns nothing.
void DesktopOfferWall::forgetListener(const void* listener) {
    m_answers.erase(std::remove_if(m_answers.begin(), m_answers.end(),
                                   [listener](const Answer& answer) { return answer.listener == listener; }),
                    m_answers.end());
    if (m_placementListener == listener) {
        m_placementListener = nullptr;
        m_openPlacement.clear();
    }
}

int64_t DesktopOfferWall::getBalance() {
    return _loadBalance();
}

void DesktopOfferWall::earn(int64_t points) {
    if (points <= 0) {
        return;
    }
    int64_t balance = _loadBalance();
    // Stops at INT64_MAX instead of overflowing. As points is positive, the subtraction in the
    // test is itself within range: a balance 5 below the maximum plus 30 gives the maximum.
    _storeBalance(balance > INT64_MAX - points ? INT64_MAX : balance + points);
}

void DesktopOfferWall::setBalance(int64_t balance) {
    _storeBalance(balance);
}

// Drops the session only; the ledger file, the counters and the tracked events keep their values.
void DesktopOfferWall::reset() {
    m_answers.clear();
    m_openPlacement.clear();
    m_placementListener = nullptr;
    m_connected = false;
}

void DesktopOfferWall::_post(const void* listener, std::function<void()> call) {
    // Limited to between zero and one minute, so -5 counts as 0 and 90000 as 60000.
    int64_t delay = std::clamp<int64_t>(intSetting("KESTRO_SANDBOX_DELAY_MS", 0), 0, 60000);
    auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay);
    // Answers keep their order even when the delay setting changes between calls.
    if (!m_answers.empty() && m_answers.back().due > due) {
        // With a delay of 500 at time 0 and then 0 at time 100, the second answer is moved from
        // 100 to 500. deliverAnswers relies on this order when it looks only at the front.
        due = m_answers.back().due;
    }
    m_answers.push_back(Answer{due, listener, std::move(call)});
}

std::string DesktopOfferWall::_ledgerPath() const {
    return engine::FileUtils::getInstance()->getWritablePath() + kLedgerFile;
}

int64_t DesktopOfferWall::_loadBalance() const {
    std::string text = engine::FileUtils::getInstance()->getDataFromFile(_ledgerPath());
    // No text means no ledger yet: the balance is 0 and no warning is logged.
    if (text.empty()) {
        return 0;
    }
    const std::string prefix = "balance=";
    int64_t value = 0;
    if (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0) {
        const char* begin = text.data() + prefix.size();
        const char* end = text.data() + text.size();
        auto [stop, error] = std::from_chars(begin, end, value);
        // The number must end at the end of the text or at a line break: "balance=30" followed by
        // a new line gives 30, while "balance=30x" falls through to the warning.
        if (error == std::errc() && (stop == end || *stop == '\n')) {
            return value;
        }
    }
    engine::logWarning(kArea, "sandbox ledger %s unreadable, balance taken as 0", kLedgerFile);
    return 0;
}

bool DesktopOfferWall::_storeBalance(int64_t balance) const {
    // This form must stay in step with the prefix and line break that _loadBalance expects.
    return engine::FileUtils::getInstance()->writeDataToFile("balance=" + std::to_string(balance) + "\n",
                                                             _ledgerPath());
}
