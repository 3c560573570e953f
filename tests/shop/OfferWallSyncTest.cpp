// The offer-wall point sync against the desktop sandbox and the reference server: what the
// server grants and what stays on the wall, whatever step fails.
#include "tests/shop/ShopFixture.h"

#include "engine/base/Log.h"
#include "engine/jni/JniHelper.h"

#include <algorithm>
#include <climits>

namespace kestro_test {
namespace {

class OfferWallSyncTest : public ShopTest {};

TEST_F(OfferWallSyncTest, EarnedPointsAreClaimedOnceAndSpentOnTheWall) {
    authenticate();
    connectWall();
    const int before = serverPoints();

    wall()->earn(30);
    SyncOutcome outcome = runSync();
    EXPECT_EQ(outcome.successes, 1);
    EXPECT_EQ(outcome.failures, 0);
    ASSERT_EQ(outcome.popups.size(), 1u);
    EXPECT_EQ(outcome.popups[0].message, "You earned 30 points.");
    EXPECT_TRUE(tapjoy()->isSynced());
    EXPECT_EQ(wall()->getBalance(), 0);
    EXPECT_EQ(serverPoints(), before + 30);

    // Nothing left: a second sync claims nothing and asks the server for nothing.
    SyncOutcome again = runSync();
    EXPECT_EQ(again.successes, 1);
    EXPECT_TRUE(again.popups.empty());
    EXPECT_EQ(serverPoints(), before + 30);
    EXPECT_EQ(engine::KeyValueStore::getInstance()->getIntegerForKey(KRTapjoyManager::kUnspentKey, -1), 0);
}

// The sync that the connection starts comes before the server login: it waits for it. A sync
// asked for meanwhile is ignored (its callbacks never run).
TEST_F(OfferWallSyncTest, ASyncBeforeTheLoginWaitsForItAndIgnoresAnother) {
    wall()->earn(12);
    m_application->connectTapjoy();
    ASSERT_TRUE(runUntil([] { return tapjoy()->getSyncStep() == 2; }));
    step(20);
    EXPECT_EQ(tapjoy()->getSyncStep(), 2) << "claimed before the server knew the player";
    auto ignored = std::make_shared<int>(0);
    tapjoy()->sync([ignored] { ++*ignored; }, [ignored] { ++*ignored; });

    authenticate();
    ASSERT_TRUE(runUntil([] { return !popupNodes().empty(); }));
    EXPECT_EQ(popups()[0].message, "You earned 12 points.");
    confirmPopupsIfAny();
    EXPECT_EQ(tapjoy()->getSyncStep(), 0);
    EXPECT_EQ(*ignored, 0);
    EXPECT_EQ(wall()->getBalance(), 0);
    EXPECT_EQ(serverPoints(), 12);
}

// Each step fails once; the sync ends through its failure callback, and the next sync, with the
// sandbox and server healthy again, finishes the job. The server's total is the judge.
TEST_F(OfferWallSyncTest, AFailureAtAnyStepNeitherLosesNorDoublesThePoints) {
    struct Case {
        const char* step;
        bool grantedBeforeFailure;  // the server credited the 40 although the sync failed
    };
    const Case cases[] = {{"balance", false},
                          {"report", false},
                          {"report unanswered", false},
                          {"report answer lost", true},
                          {"spend", true}};
    authenticate();
    connectWall();
    int expected = serverPoints();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        wall()->earn(40);
        const std::string which = c.step;
        if (which == "balance") {
            setSandbox("KESTRO_SANDBOX_OFFERWALL_BALANCE", "fail");
        } else if (which == "report") {
            ASSERT_TRUE(m_server.queueFault(R"({"fault":"status2","title":"","message":"Try later."})"));
        } else if (which == "report unanswered") {
            ASSERT_TRUE(m_server.queueFault(R"({"fault":"http","code":503})"));
        } else if (which == "report answer lost") {
            ASSERT_TRUE(m_server.queueFault(R"({"fault":"lost"})"));
        } else {
            setSandbox("KESTRO_SANDBOX_OFFERWALL_SPEND", "fail");
        }
        SyncOutcome failed = runSync();
        EXPECT_EQ(failed.successes, 0);
        EXPECT_EQ(failed.failures, 1);
        EXPECT_EQ(wall()->getBalance(), 40);
        if (c.grantedBeforeFailure) {
            expected += 40;
        }
        if (which == "spend") {
            // Granted once, not yet spent: kept until a spend goes through.
            EXPECT_EQ(engine::KeyValueStore::getInstance()->getIntegerForKey(KRTapjoyManager::kUnspentKey),
                      40);
        }
        EXPECT_EQ(serverPoints(), expected);

        setSandbox("KESTRO_SANDBOX_OFFERWALL_BALANCE", "ok");
        setSandbox("KESTRO_SANDBOX_OFFERWALL_SPEND", "ok");
        SyncOutcome healed = runSync();
        EXPECT_EQ(healed.successes, 1);
        EXPECT_EQ(healed.failures, 0);
        if (!c.grantedBeforeFailure) {
            expected += 40;
        }
        EXPECT_EQ(wall()->getBalance(), 0);
        EXPECT_EQ(serverPoints(), expected);
        EXPECT_EQ(engine::KeyValueStore::getInstance()->getStringForKey(KRTapjoyManager::kClaimKey), "");
    }
}

// The claim reached the server, which credited it, but the game ended before the answer came.
// The claim and its id are on disk: the next start sends the same claim, the server answers as
// before without crediting it again, and the points leave the wall.
TEST_F(OfferWallSyncTest, AClaimWhoseAnswerWasLostIsCreditedOnceAfterARestart) {
    authenticate();
    connectWall();
    const int before = serverPoints();
    wall()->earn(60);
    ASSERT_TRUE(m_server.queueFault(R"({"fault":"lost"})"));
    EXPECT_EQ(runSync().failures, 1);
    ASSERT_EQ(serverPoints(), before + 60);
    const std::string record =
        engine::KeyValueStore::getInstance()->getStringForKey(KRTapjoyManager::kClaimKey);
    EXPECT_NE(record.find(" 60 w"), std::string::npos) << record;

    KRTapjoyManager::destroy();
    wall()->reset();
    engine::KeyValueStore::getInstance()->reload();  // what a new process reads
    ASSERT_TRUE(KRTapjoyManager::create());
    m_application->connectTapjoy();
    ASSERT_TRUE(runUntil([] { return wall()->isConnected() && tapjoy()->getSyncStep() == 0; }));
    step(2);
    confirmPopupsIfAny();
    EXPECT_EQ(wall()->getBalance(), 0);
    EXPECT_EQ(serverPoints(), before + 60);
    EXPECT_EQ(engine::KeyValueStore::getInstance()->getStringForKey(KRTapjoyManager::kClaimKey), "");

    // A record that is not the game's own form is dropped, and the wall's points claimed afresh.
    wall()->earn(5);
    engine::KeyValueStore::getInstance()->setStringForKey(KRTapjoyManager::kClaimKey, "x\"y 99999999999 q");
    engine::LogCapture capture;
    EXPECT_EQ(runSync().successes, 1);
    EXPECT_EQ(serverPoints(), before + 65);
    EXPECT_EQ(wall()->getBalance(), 0);
}

// The game quits while a grant is not yet spent on the wall: at the next start the spend is
// made before anything is claimed again.
TEST_F(OfferWallSyncTest, AGrantNotSpentBeforeARestartIsSpentAtTheNextStart) {
    authenticate();
    connectWall();
    const int before = serverPoints();
    wall()->earn(25);
    setSandbox("KESTRO_SANDBOX_OFFERWALL_SPEND", "fail");
    EXPECT_EQ(runSync().failures, 1);
    ASSERT_EQ(serverPoints(), before + 25);

    KRTapjoyManager::destroy();
    wall()->reset();
    setSandbox("KESTRO_SANDBOX_OFFERWALL_SPEND", "ok");
    ASSERT_TRUE(KRTapjoyManager::create());
    wall()->earn(5);  // earned meanwhile; claimed by the same sync
    m_application->connectTapjoy();
    ASSERT_TRUE(runUntil([] { return wall()->isConnected() && tapjoy()->getSyncStep() == 0; }));
    step(2);
    confirmPopupsIfAny();
    EXPECT_EQ(wall()->getBalance(), 0);
    EXPECT_EQ(serverPoints(), before + 30);
}

// The spend went through on the wall but the game ended before it heard so: the next sync sees
// the wall holding less than the recorded grant, spends nothing and claims only what is new.
TEST_F(OfferWallSyncTest, ASpendWhoseAnswerWasLostIsNotMadeAgain) {
    authenticate();
    connectWall();
    const int before = serverPoints();
    wall()->earn(25);
    setSandbox("KESTRO_SANDBOX_OFFERWALL_SPEND", "fail");
    EXPECT_EQ(runSync().failures, 1);
    ASSERT_EQ(serverPoints(), before + 25);

    KRTapjoyManager::destroy();
    wall()->reset();
    wall()->setBalance(4);  // the 25 were spent after all; 4 earned since
    setSandbox("KESTRO_SANDBOX_OFFERWALL_SPEND", "ok");
    ASSERT_TRUE(KRTapjoyManager::create());
    const int spendsBefore = wall()->getSpendCount();
    engine::LogCapture capture;
    m_application->connectTapjoy();
    ASSERT_TRUE(runUntil([] { return wall()->isConnected() && tapjoy()->getSyncStep() == 0; }));
    step(2);
    confirmPopupsIfAny();
    EXPECT_EQ(wall()->getSpendCount(), spendsBefore + 1);  // the 4, once
    EXPECT_EQ(wall()->getBalance(), 0);
    EXPECT_EQ(serverPoints(), before + 29);
    EXPECT_EQ(engine::KeyValueStore::getInstance()->getIntegerForKey(KRTapjoyManager::kUnspentKey, -1), 0);
}

// Balances no offer could have given: nothing is claimed, granted or taken off the wall, and a
// balance beyond any real one is named to the player.
TEST_F(OfferWallSyncTest, NegativeOrHugeBalancesGrantNothing) {
    struct Case {
        int64_t balance;
        bool succeeds;
    };
    const Case cases[] = {{-50, true}, {INT64_C(1) << 40, false}, {INT_MAX, false}, {100001, false}};
    authenticate();
    connectWall();
    const int before = serverPoints();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.balance);
        wall()->setBalance(c.balance);
        engine::LogCapture capture;
        SyncOutcome outcome = runSync();
        EXPECT_EQ(outcome.successes, c.succeeds ? 1 : 0);
        EXPECT_EQ(outcome.failures, c.succeeds ? 0 : 1);
        if (!c.succeeds) {
            ASSERT_EQ(outcome.popups.size(), 1u);
            EXPECT_EQ(outcome.popups[0].message, "MS_POINT_BALANCE_INVALID");
        }
        EXPECT_EQ(wall()->getBalance(), c.balance);
        EXPECT_EQ(serverPoints(), before);
        EXPECT_EQ(engine::KeyValueStore::getInstance()->getIntegerForKey(KRTapjoyManager::kUnspentKey, 0), 0);
        EXPECT_EQ(engine::KeyValueStore::getInstance()->getStringForKey(KRTapjoyManager::kClaimKey), "");
    }
}

// The platform reports points itself, through the activity's native "requestPointBalanceComplete"
// (they add up under "FYBER_DELTA_POINT"): claimed once, then taken off that value, never off
// the wall.
TEST_F(OfferWallSyncTest, PointsReportedByThePlatformAreClaimedOnce) {
    authenticate();
    connectWall();
    const int before = serverPoints();
    wall()->earn(9);
    const int spends = wall()->getSpendCount();
    setSandbox("KESTRO_SANDBOX_DELAY_MS", "60000");  // the wall's own answer never comes in time
    auto outcome = std::make_shared<int>(0);
    tapjoy()->sync([outcome] { ++*outcome; }, [outcome] { --*outcome; });

    engine::JniMethodInfo method;
    ASSERT_TRUE(engine::JniHelper::getStaticMethodInfo(method, "org/kestro/desktop/KestroActivity",
                                                       "requestPointBalanceComplete", "(I)V"));
    method.env->CallStaticVoidMethod(method.classID, method.methodID, 20);
    engine::JniHelper::releaseMethodInfo(method);
    EXPECT_EQ(engine::KeyValueStore::getInstance()->getIntegerForKey(KRTapjoyManager::kDeltaKey), 20);

    ASSERT_TRUE(runUntil([] { return !popupNodes().empty(); }));
    EXPECT_EQ(popups().back().message, "You earned 20 points.");
    confirmPopupsIfAny();
    EXPECT_EQ(*outcome, 1);
    EXPECT_EQ(engine::KeyValueStore::getInstance()->getIntegerForKey(KRTapjoyManager::kDeltaKey), 0);
    EXPECT_EQ(wall()->getBalance(), 9);
    EXPECT_EQ(wall()->getSpendCount(), spends);
    EXPECT_EQ(serverPoints(), before + 20);
}

TEST_F(OfferWallSyncTest, TheSandboxLedgerSurvivesRestartsAndBadBytes) {
    wall()->earn(7);
    wall()->reset();
    EXPECT_EQ(wall()->getBalance(), 7);
    const std::string path =
        engine::FileUtils::getInstance()->getWritablePath() + DesktopOfferWall::kLedgerFile;
    for (const std::string& junk :
         {std::string("balance="), std::string("\xff\xfe"), std::string("balance=12x"),
          std::string("balance=99999999999999999999999")}) {
        ASSERT_TRUE(engine::FileUtils::getInstance()->writeDataToFile(junk, path));
        engine::LogCapture capture;
        EXPECT_EQ(wall()->getBalance(), 0);
    }
}

TEST_F(OfferWallSyncTest, ShowingTheWallEarnsAndCallsBackOnce) {
    connectWall();
    auto closed = std::make_shared<int>(0);
    auto failed = std::make_shared<int>(0);
    m_application->showOfferWall([closed] { ++*closed; }, [failed] { ++*failed; });
    ASSERT_TRUE(runUntil([closed] { return *closed > 0; }));
    step(5);
    EXPECT_EQ(*closed, 1);
    EXPECT_EQ(*failed, 0);
    EXPECT_EQ(wall()->getBalance(), 30);

    setSandbox("KESTRO_SANDBOX_OFFERWALL_CONTENT", "none");
    m_application->showOfferWall([closed] { ++*closed; }, [failed] { ++*failed; });
    ASSERT_TRUE(runUntil([failed] { return *failed > 0; }));
    EXPECT_EQ(*closed, 1);
    EXPECT_EQ(wall()->getBalance(), 30);
}

// A server that credits at most 100 points a claim (its constant says so at login): a balance
// above that is claimed in pieces of 100, ten a sync at most, and the rest at the next sync.
class OfferWallPiecesTest : public ShopTest {
protected:
    OfferWallPiecesTest()
        : ShopTest({"--set", "KESTRO_SERVER_OFFERWALL_REQUEST_LIMIT=100", "--set",
                    "KESTRO_SERVER_OFFERWALL_DAILY_LIMIT=100000"}) {}
};

TEST_F(OfferWallPiecesTest, ABalanceAboveTheCapIsClaimedInPieces) {
    authenticate();
    Heard login = call([](ApiManager::Callback s, ApiManager::Callback f) {
        ApiManager::getInstance()->requestLogin(std::move(s), std::move(f));
    });
    ASSERT_EQ(login.successes, 1);
    confirmPopupsIfAny();  // the first login's bonus
    ASSERT_EQ(KRTapjoyManager::getPointLimit(), 100);
    connectWall();
    const int before = serverPoints();

    wall()->earn(1250);
    SyncOutcome first = runSync();
    EXPECT_EQ(first.successes, 1);
    ASSERT_EQ(first.popups.size(), 1u);
    EXPECT_EQ(first.popups[0].message, "You earned 1000 points.");
    EXPECT_EQ(wall()->getBalance(), 250);
    EXPECT_EQ(serverPoints(), before + 1000);

    SyncOutcome second = runSync();
    EXPECT_EQ(second.successes, 1);
    ASSERT_EQ(second.popups.size(), 1u);
    EXPECT_EQ(second.popups[0].message, "You earned 250 points.");
    EXPECT_EQ(wall()->getBalance(), 0);
    EXPECT_EQ(serverPoints(), before + 1250);

    // A piece whose answer is lost in the middle: the pieces before it are announced, the lost
    // one is claimed again under its id at the next sync, credited once.
    wall()->earn(300);
    ASSERT_TRUE(m_server.queueFault(R"({"fault":"delay","delay_ms":0})"));
    ASSERT_TRUE(m_server.queueFault(R"({"fault":"lost"})"));
    SyncOutcome broken = runSync();
    EXPECT_EQ(broken.successes, 1);
    // The lost answer's error and the announcement may come in either order.
    auto announced = [](const SyncOutcome& outcome, const std::string& text) {
        return std::any_of(outcome.popups.begin(), outcome.popups.end(),
                           [&text](const ShownPopup& popup) { return popup.message == text; });
    };
    EXPECT_TRUE(announced(broken, "You earned 100 points."));
    EXPECT_EQ(wall()->getBalance(), 200);
    EXPECT_EQ(serverPoints(), before + 1450);
    SyncOutcome healed = runSync();
    EXPECT_TRUE(announced(healed, "You earned 200 points."));
    EXPECT_EQ(wall()->getBalance(), 0);
    EXPECT_EQ(serverPoints(), before + 1550);
}

}  // namespace
}  // namespace kestro_test
