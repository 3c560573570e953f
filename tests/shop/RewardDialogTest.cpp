// The login-bonus dialog opened by the video login, and the points dialog, through taps on the
// real screen stack against the reference server.
#include "engine/text/Label.h"
#include "framework/KRResourceManager.h"
#include "framework/KRUIManager.h"
#include "shop/LoginBonus.h"
#include "shop/PointGetSelect.h"
#include "tests/shop/ShopFixture.h"

namespace kestro_test {
namespace {

// Design points of the dialogs' buttons (the layouts sit at the centre of the screen).
constexpr engine::Vec2 kLoginBonusVideo{320, 448};
constexpr engine::Vec2 kLoginBonusClose{320, 358};
// Taps go to these fixed points and not to the button nodes, so moving a button in a layout means
// changing its point here too.
constexpr engine::Vec2 kPointVideo{320, 528};
constexpr engine::Vec2 kPointOfferWall{320, 428};
// The two-button popup's confirm and cancel buttons.
constexpr engine::Vec2 kPopupConfirm{190, 428};
constexpr engine::Vec2 kPopupCancel{450, 428};

class RewardDialogTest : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so the failure has to be
        // asked for here before anything is built on it.
        if (HasFatalFailure()) {
            return;
        }
        for (const char* layout : {"login_bonus.ccbi", "point_get_select.ccbi", "loading.ccbi"}) {
            kestro::KRResourceManager::s_pInstance->loadCcbi(layout, 1);
        }
    }

    template <class T>
    static T* topDialog() {
        // The loop runs on after a match, so the last child of type T wins; null means that no
        // such dialog is open.
        T* found = nullptr;
        for (engine::Node* child : kestro::KRUIManager::s_pInstance->getDialogLayer()->getChildren()) {
            if (auto* dialog = dynamic_cast<T*>(child)) {
                found = dialog;
            }
        }
        return found;
    }

    // The first button with the id, or null when the dialog has none.
    static kestro::KRButton* button(LoginBonus* dialog, int id) {
        for (kestro::KRButton* candidate : dialog->getButtons()) {
            if (candidate->getButtonId() == id) {
                return candidate;
            }
        }
        return nullptr;
    }

    // Logs in with the video login and waits for the dialog it opens.
    LoginBonus* videoLogin() {
        authenticate();
        Heard heard = call([](ApiManager::Callback s, ApiManager::Callback f) {
            ApiManager::getInstance()->requestVideoLogin(std::move(s), std::move(f));
        });
        EXPECT_EQ(heard.successes, 1);
        // The request's success does not prove that the dialog is already on screen, so this waits
        // for it. The result is not checked here: if the dialog never comes, the method returns
        // null, and callers assert on that.
        runUntil([] { return topDialog<LoginBonus>() != nullptr; }, 3);
        step(40);  // opened
        return topDialog<LoginBonus>();
    }

    // Taps a button of the topmost popup and waits until that popup has gone (another may
    // have opened meanwhile).
    static void answerTopPopup(const engine::Vec2& where) {
        // An assertion in a helper ends only the helper and the test runs on, so the tests wait
        // for a popup before they call this.
        ASSERT_FALSE(popupNodes().empty());
        // The reference keeps the popup alive once it has left the screen; the wait below still
        // asks for its parent then.
        engine::RefPtr<PopupMessage> top(popupNodes().back());
        // Lets the opening animation end, so that the button is at its final place when the tap
        // comes.
        step(40);
        tap(where);
        EXPECT_TRUE(runUntil([&top] { return top->getParent() == nullptr; }, 3));
        step(2);
    }
};

TEST_F(RewardDialogTest, TheVideoDoublesTheLoginBonusOnce) {
    // Without a connected wall the video is refused, as the "not connected" case of the next test
    // shows.
    connectWall();
    LoginBonus* dialog = videoLogin();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->getMessageLabel(), nullptr);
    EXPECT_EQ(dialog->getMessageLabel()->getString(), "Today's bonus: 5 rubies");
    kestro::KRButton* video = button(dialog, 2);
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(video->isActive());
    // Read after the login, so the later comparison with rubies + 5 measures only what the video
    // adds.
    const int rubies = status()->getRubyNum();

    // Cancelling the question leaves the dialog as it was.
    tap(kLoginBonusVideo);
    ASSERT_TRUE(runUntil([] { return !popupNodes().empty(); }, 3));
    EXPECT_EQ(popups().back().message, "Watch a video?");
    answerTopPopup(kPopupCancel);
    EXPECT_FALSE(dialog->isLocked());

    tap(kLoginBonusVideo);
    ASSERT_TRUE(runUntil([] { return !popupNodes().empty(); }, 3));
    answerTopPopup(kPopupConfirm);
    // answerTopPopup returned after the question had gone, so a popup found now is the one with
    // the result.
    ASSERT_TRUE(runUntil([] { return !popupNodes().empty(); }));
    EXPECT_EQ(popups().back().message, "Extra bonus: 5 rubies (100%)");
    confirmPopupsIfAny();
    ASSERT_TRUE(runUntil([dialog] { return !dialog->isLocked(); }));
    EXPECT_EQ(status()->getRubyNum(), rubies + 5);
    EXPECT_FALSE(video->isActive()) << "the video button stays usable after the bonus was doubled";

    // The inactive button does nothing; a repeated report grants nothing more.
    tap(kLoginBonusVideo);
    // Gives a wrongly accepted tap ten frames to bring up its popup; checked at once, the list
    // would be empty either way.
    step(10);
    EXPECT_TRUE(popupNodes().empty());
    // Reports a finished video directly, past the inactive button, so that the server's own
    // once-only rule is tested: the call succeeds but its bonus is 0.
    Heard again = call([](ApiManager::Callback s, ApiManager::Callback f) {
        ApiManager::getInstance()->requestTJVideoLoginBonusComplete(std::move(s), std::move(f));
    });
    EXPECT_EQ(again.successes, 1);
    EXPECT_NE(again.list.find("\"bonus\":0"), std::string::npos) << again.list;
    EXPECT_EQ(serverPoints(), status()->getTapjoyPoint());
    EXPECT_EQ(status()->getRubyNum(), rubies + 5);

    tap(kLoginBonusClose);
    ASSERT_TRUE(runUntil([] { return topDialog<LoginBonus>() == nullptr; }, 3));
}

TEST_F(RewardDialogTest, AVideoThatCannotPlayGrantsNothing) {
    struct Case {
        const char* name;
        bool connected;
        const char* videoOutcome;
        const char* message;
    };
    // The order matters: connectWall is not undone between cases, so the unconnected one comes
    // first. Its video outcome stays "ok", which leaves the missing connection as the only cause
    // of the refusal.
    const Case cases[] = {
        {"not connected", false, "ok", "Videos are not ready."},
        {"no video", true, "fail", "No video right now."},
    };
    // Both cases use this one dialog, so the second also proves that it can be used again after a
    // failure.
    LoginBonus* dialog = videoLogin();
    ASSERT_NE(dialog, nullptr);
    const int rubies = status()->getRubyNum();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.connected) {
            connectWall();
        }
        // Nothing puts this back at the end of the test; the fixture's SetUp writes "ok" again
        // before the next one.
        DesktopPlatform::setSetting("KESTRO_SANDBOX_VIDEO", c.videoOutcome);
        tap(kLoginBonusVideo);
        ASSERT_TRUE(runUntil([] { return !popupNodes().empty(); }, 3));
        answerTopPopup(kPopupConfirm);
        ASSERT_TRUE(runUntil([] { return !popupNodes().empty(); }));
        EXPECT_EQ(popups().back().message, c.message);
        confirmPopupsIfAny();
        EXPECT_FALSE(dialog->isLocked());
        EXPECT_EQ(status()->getRubyNum(), rubies);
        EXPECT_TRUE(button(dialog, 2)->isActive());
    }
}

TEST_F(RewardDialogTest, ThePointsDialogEarnsWithAVideoAndTheWall) {
    authenticate();
    // Needs the login above, since it asks the server for the player's status.
    const int before = serverPoints();
    PointGetSelect* dialog = PointGetSelect::open();
    step(2);
    ASSERT_NE(dialog, nullptr);
    // Opening it connects the wall; its labels show their texts.
    ASSERT_TRUE(runUntil([] { return wall()->isConnected() && tapjoy()->getSyncStep() == 0; }));
    ASSERT_NE(dialog->getPointLabel(), nullptr);
    EXPECT_EQ(dialog->getPointLabel()->getString(), std::to_string(before));
    step(40);
    tap(kPointVideo);
    // Two waits are needed: the dialog is still unlocked right after the tap, so waiting only for
    // the unlock could end before the video has begun. The lock shows that the tap was taken, its
    // release that the video and its points are done.
    ASSERT_TRUE(runUntil([dialog] { return dialog->isLocked(); }, 3));
    ASSERT_TRUE(runUntil([dialog] { return !dialog->isLocked(); }));
    const int after = serverPoints();
    // Only the growth is checked, as the video's amount is not fixed in this test; the label must
    // then match the server's exact number.
    EXPECT_GT(after, before);
    EXPECT_EQ(dialog->getPointLabel()->getString(), std::to_string(after));

    // The wall earns 30; closing it brings them over, announced once.
    tap(kPointOfferWall);
    ASSERT_TRUE(runUntil([] { return !popupNodes().empty(); }));
    EXPECT_EQ(popups().back().message, "You earned 30 points.");
    confirmPopupsIfAny();
    // The popup can be confirmed while the sync is still under way, so the balances are read only
    // after the step is back at 0.
    ASSERT_TRUE(runUntil([] { return tapjoy()->getSyncStep() == 0; }));
    step(2);
    // The points are moved, not copied: the wall drops from 30 to 0 while the server rises by the
    // same 30.
    EXPECT_EQ(wall()->getBalance(), 0);
    EXPECT_EQ(serverPoints(), after + 30);
    EXPECT_EQ(dialog->getPointLabel()->getString(), std::to_string(after + 30));
}

}  // namespace
}  // namespace kestro_test
