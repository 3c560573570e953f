#include "shop/KRTapjoyManager.h"

#include "data/MasterDataManager.h"
#include "data/MessageFormat.h"
#include "engine/base/Log.h"
#include "engine/storage/KeyValueStore.h"
#include "framework/KRSceneManager.h"
#include "framework/SceneManager.h"
#include "net/ApiManager.h"
#include "shop/ShopSupport_internal.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>

namespace {

constexpr const char* kArea = "offerwall";

enum SdkStatus { kSdkNone = 0, kSdkPending = 1, kSdkSucceeded = 2, kSdkFailed = 3 };

// 128 random bits as hex: unique enough that two claims of one player never share an id.
std::string newClaimId() {
    std::random_device random;
    static const char kDigits[] = "0123456789abcdef";
    std::string id;
    for (int word = 0; word < 4; ++word) {
        uint32_t bits = random();
        for (int nibble = 0; nibble < 8; ++nibble) {
            id += kDigits[bits & 0xf];
            bits >>= 4;
        }
    }
    return id;
}

bool isClaimId(const std::string& id) {
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
               c == '_';
    });
}

void showText(const char* key, int value, std::function<void()> confirmed) {
    const std::string text = formatMessage(shop_support::message(key), value);
    if (SceneManager::s_pInstance) {
        SceneManager::s_pInstance->openOneButtonPopup("", text.c_str(), confirmed, nullptr);
    } else if (confirmed) {
        confirmed();
    }
}

void runOnce(std::function<void()>& callback) {
    if (callback) {
        std::function<void()> call = std::move(callback);
        callback = nullptr;
        call();
    }
}

}  // namespace

KRTapjoyManager* KRTapjoyManager::s_pInstance = nullptr;
KRTapjoyManager::Delegate* KRTapjoyManager::s_pDelegate = nullptr;

bool KRTapjoyManager::create() {
    return SingletonLifecycle<KRTapjoyManager>::create(s_pInstance);
}

void KRTapjoyManager::destroy() {
    SingletonLifecycle<KRTapjoyManager>::destroy(s_pInstance);
}

KRTapjoyManager::KRTapjoyManager() {
    _clear();
}

KRTapjoyManager::~KRTapjoyManager() {
    _destroy();
}

bool KRTapjoyManager::_init() {
    if (kestro::KRSceneManager::s_pInstance) {
        kestro::KRSceneManager::s_pInstance->registerUpdateListener(this);
    }
    return true;
}

void KRTapjoyManager::_clear() {
    points = 0;
    sdkStatus = kSdkNone;
    syncStep = 0;
    synced = false;
    syncSuccessCallback = nullptr;
    syncFailureCallback = nullptr;
    m_fromDelta = false;
    m_recovering = false;
    m_spendAttempts = 0;
    m_claimId.clear();
    m_balance = 0;
    m_granted = 0;
    m_pieces = 0;
}

void KRTapjoyManager::_finalize() {
    if (kestro::KRSceneManager::s_pInstance) {
        kestro::KRSceneManager::s_pInstance->unRegisterUpdateListener(this);
    }
}

void KRTapjoyManager::_destroy() {
    KROfferWallSdk::getInstance()->forgetListener(
        static_cast<KROfferWallSdk::CurrencyBalanceListener*>(this));
    KROfferWallSdk::getInstance()->forgetListener(static_cast<KROfferWallSdk::SpendCurrencyListener*>(this));
}

void KRTapjoyManager::connect() {
    if (s_pDelegate) {
        s_pDelegate->connectTapjoy();
    }
}

bool KRTapjoyManager::isConnected() const {
    return KROfferWallSdk::getInstance()->isConnected();
}

void KRTapjoyManager::sync(const std::function<void()>& success, const std::function<void()>& failure) {
    if (!isConnected() || syncStep != 0) {
        return;
    }
    syncSuccessCallback = success;
    syncFailureCallback = failure;
    m_fromDelta = false;
    m_spendAttempts = 0;
    m_granted = 0;
    m_pieces = 0;
    // With a grant of an earlier sync still recorded, the balance decides first whether its
    // spend is still to be made (see step 2).
    m_recovering = _unspent() > 0;
    syncStep = 1;
    requestPointBalance();
}

void KRTapjoyManager::requestPointBalance() {
    sdkStatus = kSdkPending;
    KROfferWallSdk::getInstance()->getCurrencyBalance(this);
}

void KRTapjoyManager::requestSpendPoint(int point) {
    sdkStatus = kSdkPending;
    ++m_spendAttempts;
    KROfferWallSdk::getInstance()->spendCurrency(point, this);
}

void KRTapjoyManager::requestPointBalanceComplete() {
    engine::KeyValueStore* store = engine::KeyValueStore::getInstance();
    points = store->getIntegerForKey(kDeltaKey, 0);
    m_fromDelta = true;
    sdkStatus = kSdkSucceeded;
}

void KRTapjoyManager::dismissOfferWall() {
    if (s_pDelegate) {
        s_pDelegate->offerWallDismiss();
    }
}

void KRTapjoyManager::trackEvent(const char* name) {
    if (name) {
        KROfferWallSdk::getInstance()->trackEvent(name);
    }
}

void KRTapjoyManager::trackPurchaseInGooglePlayStore(const char* productId, const char* currencyCode,
                                                     const char* price, const char* campaignId) {
    if (!productId || !currencyCode || !price) {
        return;
    }
    char* end = nullptr;
    double value = std::strtod(price, &end);
    if (end == price) {
        value = 0;
    }
    KROfferWallSdk::getInstance()->trackPurchase(productId, currencyCode, value,
                                                 campaignId ? campaignId : "");
}

void KRTapjoyManager::onGetCurrencyBalanceResponse(const std::string&, int balance) {
    points = balance;
    m_fromDelta = false;
    sdkStatus = kSdkSucceeded;
}

void KRTapjoyManager::onGetCurrencyBalanceResponseFailure(const std::string&) {
    sdkStatus = kSdkFailed;
}

void KRTapjoyManager::onSpendCurrencyResponse(const std::string&, int) {
    // `points` stays the amount granted: it is what the announcement shows, and the balance after
    // the spend may hold points earned meanwhile, which the next sync claims.
    sdkStatus = kSdkSucceeded;
}

void KRTapjoyManager::onSpendCurrencyResponseFailure(const std::string&) {
    sdkStatus = kSdkFailed;
}

void KRTapjoyManager::update(float) {
    // The manager lives from launch to the end of the process, so its frame is where the SDK's
    // listener calls (the delegate's included) are delivered.
    KROfferWallSdk::getInstance()->deliverAnswers();
    switch (syncStep) {
        case 1:
            if (sdkStatus != kSdkPending) {
                syncStep = 2;
            }
            break;
        case 2:
            if (sdkStatus != kSdkSucceeded) {
                syncStep = 7;
            } else if (m_recovering) {
                _recover();
            } else {
                _decide();
            }
            break;
        case 4:
            if (sdkStatus != kSdkPending) {
                syncStep = 5;
            }
            break;
        case 5:
            if (sdkStatus == kSdkSucceeded) {
                _setUnspent(0);
                if (m_recovering) {
                    // The old grant is settled; now the balance as it stands.
                    _clearClaim();
                    m_recovering = false;
                    m_spendAttempts = 0;
                    syncStep = 1;
                    requestPointBalance();
                } else {
                    _settled();
                }
            } else if (m_spendAttempts < kSpendAttempts) {
                requestSpendPoint(points);
                syncStep = 4;
            } else {
                engine::logWarning(kArea, "the offer wall refused the spend; the next sync spends again");
                syncStep = 7;
            }
            break;
        case 6:
            _finish();
            break;
        case 7:
            // Pieces granted before the failure are announced all the same.
            if (m_granted > 0) {
                _finish();
            } else {
                _fail();
            }
            break;
        default:
            break;
    }
}

void KRTapjoyManager::_recover() {
    const int unspent = _unspent();
    m_spendAttempts = 0;
    if (points >= unspent) {
        // Take the old grant off before anything is claimed again.
        points = unspent;
        requestSpendPoint(unspent);
        syncStep = 4;
        return;
    }
    // The wall holds less than was granted: the spend went through but its answer was lost (the
    // game ended first). Nothing to spend; what the wall holds now is new.
    engine::logWarning(kArea, "a recorded spend had gone through; the record is dropped");
    _setUnspent(0);
    _clearClaim();
    m_recovering = false;
}

void KRTapjoyManager::_decide() {
    const int limit = getPointLimit();
    std::string id;
    int pending = 0;
    bool pendingDelta = false;
    bool resend = _readClaim(id, pending, pendingDelta);
    // Only the server's own limit tells that a claim is too large for it: before the login
    // names it, a claim cut under a larger limit may have been granted, and is sent as it is.
    const bool tooLarge = pending > limit && isPointLimitKnown();
    if (resend && ((!pendingDelta && points < pending) || tooLarge)) {
        // The wall no longer holds what was claimed, or the server refuses it as too large: the
        // claim cannot have been granted as it stands. The balance is cut afresh.
        engine::logWarning(kArea, "a pending claim of %d points no longer fits; it is dropped", pending);
        _clearClaim();
        resend = false;
    }
    if (!resend) {
        if (points <= 0) {
            // Nothing earned (or a negative balance no one could have earned): nothing to claim.
            points = 0;
            syncStep = 6;
            return;
        }
        if (static_cast<int64_t>(points) > static_cast<int64_t>(limit) * kImplausibleClaims) {
            engine::logWarning(kArea, "the offer wall reports %d points; nothing is claimed", points);
            points = 0;
            syncStep = 7;
            showText("MS_POINT_BALANCE_INVALID", 0, nullptr);
            return;
        }
    }
    if (!ApiManager::s_pInstance || !ApiManager::s_pInstance->isAuthSuccess()) {
        return;  // step 2 again next frame, once the server knows the player
    }
    m_balance = points;
    if (resend) {
        m_claimId = id;
        points = pending;
        m_fromDelta = pendingDelta;
    } else {
        points = std::min(points, limit);
        m_claimId = newClaimId();
        // Written before the claim is sent: from here on the server may hold it.
        _writeClaim(m_fromDelta);
    }
    ++m_pieces;
    syncStep = 3;
    _claim();
}

void KRTapjoyManager::_claim() {
    // The answer may come after the manager is gone (the process is ending): reach it through
    // the instance pointer, not `this`.
    ApiManager::s_pInstance->requestTJGetPoint(
        points, m_claimId.c_str(),
        [](Json*) {
            if (s_pInstance) {
                s_pInstance->_granted();
            }
        },
        [](Json*) {
            if (s_pInstance) {
                s_pInstance->syncStep = 7;
            }
        });
}

void KRTapjoyManager::_granted() {
    if (m_fromDelta) {
        engine::KeyValueStore* store = engine::KeyValueStore::getInstance();
        int delta = store->getIntegerForKey(kDeltaKey, 0);
        store->setIntegerForKey(kDeltaKey, delta > points ? delta - points : 0);
        _clearClaim();
        _settled();
        return;
    }
    // Written before the spend is asked for, so that no outcome of the spend can lose it; the
    // claim itself is answered now, and a kill between the two writes leaves the unspent record
    // to settle both.
    _setUnspent(points);
    _clearClaim();
    m_spendAttempts = 0;
    requestSpendPoint(points);
    syncStep = 4;
}

void KRTapjoyManager::_settled() {
    m_granted += points;
    // The balance held more than this piece: the rest is claimed next, up to kMaxPieces a sync.
    bool more = m_balance > points;
    if (m_fromDelta) {
        more = engine::KeyValueStore::getInstance()->getIntegerForKey(kDeltaKey, 0) > 0;
    }
    if (!more || m_pieces >= kMaxPieces) {
        syncStep = 6;
    } else if (m_fromDelta) {
        requestPointBalanceComplete();
        syncStep = 2;
    } else {
        m_spendAttempts = 0;
        syncStep = 1;
        requestPointBalance();
    }
}

void KRTapjoyManager::_finish() {
    syncStep = 0;
    const int granted = m_granted;
    m_granted = 0;
    if (granted <= 0) {
        runOnce(syncSuccessCallback);
        syncFailureCallback = nullptr;
        return;
    }
    ApiManager::s_pInstance->requestUserStatusOnly(
        [granted](Json*) {
            if (!s_pInstance) {
                return;
            }
            s_pInstance->synced = true;
            std::function<void()> success = std::move(s_pInstance->syncSuccessCallback);
            s_pInstance->syncSuccessCallback = nullptr;
            s_pInstance->syncFailureCallback = nullptr;
            showText("MS_POINT_GET_COMPLETE", granted, success);
        },
        [](Json*) {});
}

void KRTapjoyManager::_fail() {
    syncStep = 0;
    m_granted = 0;
    syncSuccessCallback = nullptr;
    runOnce(syncFailureCallback);
}

int KRTapjoyManager::_unspent() const {
    return engine::KeyValueStore::getInstance()->getIntegerForKey(kUnspentKey, 0);
}

void KRTapjoyManager::_setUnspent(int point) {
    engine::KeyValueStore::getInstance()->setIntegerForKey(kUnspentKey, point);
}

static float serverPointLimit() {
    const MasterDataManager* master = MasterDataManager::getInstance();
    const float limit = master ? master->getFloatConstant("OFFERWALL_POINT_LIMIT") : 0.0f;
    // Bounded so that kImplausibleClaims full claims still fit an int.
    return limit >= 1.0f && limit <= 1e7f ? limit : 0.0f;
}

int KRTapjoyManager::getPointLimit() {
    const float limit = serverPointLimit();
    return limit > 0.0f ? static_cast<int>(limit) : kDefaultPointLimit;
}

bool KRTapjoyManager::isPointLimitKnown() {
    return serverPointLimit() > 0.0f;
}

bool KRTapjoyManager::_readClaim(std::string& id, int& point, bool& fromDelta) const {
    const std::string text = engine::KeyValueStore::getInstance()->getStringForKey(kClaimKey, "");
    if (text.empty()) {
        return false;
    }
    std::istringstream fields(text);
    std::string source;
    std::string rest;
    long long value = 0;
    if (!(fields >> id >> value >> source) || (fields >> rest) || !isClaimId(id) || value < 1 ||
        value > 1000000000 || (source != "w" && source != "d")) {
        engine::logWarning(kArea, "the pending claim record is damaged; it is dropped");
        _clearClaim();
        return false;
    }
    point = static_cast<int>(value);
    fromDelta = source == "d";
    return true;
}

void KRTapjoyManager::_writeClaim(bool fromDelta) const {
    engine::KeyValueStore::getInstance()->setStringForKey(
        kClaimKey, m_claimId + " " + std::to_string(points) + (fromDelta ? " d" : " w"));
}

void KRTapjoyManager::_clearClaim() const {
    engine::KeyValueStore::getInstance()->deleteValueForKey(kClaimKey);
}
