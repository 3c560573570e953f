#pragma once

#include "data/SingletonLifecycle.h"
#include "framework/KRUpdateListener.h"
#include "shop/KROfferWallSdk.h"

#include <functional>
#include <string>

// Brings the points the player earned on the offer wall to the server. A sync reads the wall's
// balance, claims it from the server ("060002") and, once the server granted it, spends the same
// amount on the wall so it cannot be claimed again; the status is then refreshed and the grant
// announced. The sync advances once per frame (update), one at a time.
//
// Every claim carries an id the game chose, written to the key-value store with its points
// ("TAPJOY_PENDING_CLAIM") before the claim is sent. The server answers an id once: when the
// answer is lost (network, quit, crash) the next sync sends the same claim again, and the server
// repeats its first answer without granting anything more. A balance above what one claim may
// carry (the server's constant "OFFERWALL_POINT_LIMIT") is claimed in pieces at that size, one
// after the other, over as many syncs as the server's daily limit needs; a balance no player
// could have earned (kImplausibleClaims full claims) is not claimed at all.
//
// A grant that is not yet spent on the wall is written to the key-value store
// ("TAPJOY_UNSPENT_POINT") before the spend is asked for, and the next sync spends it before it
// claims anything again: quitting, a crash or a wall that keeps refusing the spend never lets
// the same points be claimed twice. When the wall then holds less than that grant, the spend had
// gone through with its answer lost, and the record is dropped. A wall that keeps refusing ends the sync
// through its failure callback after a few attempts instead of retrying every frame.
//
// Points the platform reports through "FYBER_DELTA_POINT" (requestPointBalanceComplete) are
// claimed the same way and taken off that value once granted. Main thread only.
class KRTapjoyManager : public kestro::KRUpdateListener,
                        public KROfferWallSdk::CurrencyBalanceListener,
                        public KROfferWallSdk::SpendCurrencyListener {
public:
    // The application delegate's side: connecting the SDK, the platform's dismissal of the
    // wall, and the video and wall the earning dialogs start (success, failure).
    class Delegate {
    public:
        virtual void connectTapjoy() = 0;
        virtual void offerWallDismiss() = 0;
        virtual void playVideoAd(std::function<void()> success, std::function<void()> failure) = 0;
        virtual void showOfferWall(std::function<void()> success, std::function<void()> failure) = 0;

    protected:
        ~Delegate() = default;
    };

    static constexpr const char* kUnspentKey = "TAPJOY_UNSPENT_POINT";
    static constexpr const char* kDeltaKey = "FYBER_DELTA_POINT";
    // "<claim id> <points> <w or d>" (from the wall or from the platform's delta) while a claim
    // may have reached the server without its answer reaching the game.
    static constexpr const char* kClaimKey = "TAPJOY_PENDING_CLAIM";
    // The most points one claim carries when the server has not said (its own default).
    static constexpr int kDefaultPointLimit = 1000;
    // Pieces claimed in one sync; the rest waits for the next.
    static constexpr int kMaxPieces = 10;
    // A balance above this many full claims is taken for a damaged or forged wall.
    static constexpr int kImplausibleClaims = 100;
    // Spends asked for in one sync before it gives up until the next.
    static constexpr int kSpendAttempts = 3;

    static KRTapjoyManager* s_pInstance;

    static bool create();
    static void destroy();
    static KRTapjoyManager* getInstance() { return s_pInstance; }

    // The delegate lives outside the manager's lifetime (the application is made first).
    static void setDelegate(Delegate* delegate) { s_pDelegate = delegate; }
    static Delegate* getDelegate() { return s_pDelegate; }

    void connect();
    bool isConnected() const;
    bool isSynced() const { return synced; }
    void sync(const std::function<void()>& success, const std::function<void()>& failure);
    void requestPointBalance();
    void requestSpendPoint(int point);
    void requestPointBalanceComplete();
    void dismissOfferWall();
    void trackEvent(const char* name);
    void trackPurchaseInGooglePlayStore(const char* productId, const char* currencyCode, const char* price,
                                        const char* campaignId);

    void update(float dt) override;

    // What the sync is doing, for the screens and tests.
    int getSyncStep() const { return syncStep; }
    int getPoints() const { return points; }
    // The most points one claim carries: the server's constant once the login brought it,
    // kDefaultPointLimit before.
    static int getPointLimit();
    static bool isPointLimitKnown();

    void onGetCurrencyBalanceResponse(const std::string& currencyName, int balance) override;
    void onGetCurrencyBalanceResponseFailure(const std::string& error) override;
    void onSpendCurrencyResponse(const std::string& currencyName, int balance) override;
    void onSpendCurrencyResponseFailure(const std::string& error) override;

    KRTapjoyManager(const KRTapjoyManager&) = delete;
    KRTapjoyManager& operator=(const KRTapjoyManager&) = delete;

private:
    friend class SingletonLifecycle<KRTapjoyManager>;
    KRTapjoyManager();
    virtual ~KRTapjoyManager();
    bool _init();
    void _clear();
    void _finalize();
    void _destroy();

    void _recover();
    void _decide();
    void _claim();
    void _settled();
    bool _readClaim(std::string& id, int& point, bool& fromDelta) const;
    void _writeClaim(bool fromDelta) const;
    void _clearClaim() const;
    void _granted();
    void _finish();
    void _fail();
    int _unspent() const;
    void _setUnspent(int point);

    int points;
    int sdkStatus;
    int syncStep;
    bool synced;
    std::function<void()> syncSuccessCallback;
    std::function<void()> syncFailureCallback;

    static Delegate* s_pDelegate;
    // The balance came from "FYBER_DELTA_POINT" rather than from the wall.
    bool m_fromDelta;
    // The spend under way settles a grant of an earlier sync (no announcement follows).
    bool m_recovering;
    int m_spendAttempts;
    // The claim under way: its id, and the balance it was cut from.
    std::string m_claimId;
    int m_balance;
    // Points granted and settled by this sync so far, and the pieces claimed.
    int m_granted;
    int m_pieces;
};
