package org.kestro.plugin;

import org.kestro.desktop.DesktopSettings;
import org.kestro.desktop.KestroActivity;
import org.kestro.desktop.Sandbox;

// The advertising sandbox: interstitials and rewarded videos complete or fail as the settings
// KESTRO_SANDBOX_INTERSTITIAL and KESTRO_SANDBOX_VIDEO say ("ok" or "fail"), and the remote
// configuration comes from KESTRO_SANDBOX_REMOTE_CONFIG ("name=number;name=number").
// An advertisement stays on screen for KESTRO_SANDBOX_AD_SHOW_MS milliseconds (default 0: at
// once in headless runs), a rewarded video for KESTRO_SANDBOX_VIDEO_MS when that is set (the
// windowed edition draws its overlay meanwhile); while an interstitial shows, the game is told
// to pause and resume.
public final class KRAdManager {
    private KRAdManager() {}

    public static void loadInterstitialAd() {
        final boolean shown = Sandbox.outcome("KESTRO_SANDBOX_INTERSTITIAL").equals("ok");
        if (shown) {
            Sandbox.answerLater(KestroActivity::willBeginAdViewActionNotification);
        }
        Sandbox.answerLater(() -> {
            if (shown) {
                KestroActivity.didFinishAdViewActionNotification();
                KestroActivity.interstitialSuccess();
            } else {
                KestroActivity.interstitialFailed();
            }
        }, shown ? showMillis() : 0);
    }

    public static void requestVideo() {
        final boolean completed = Sandbox.outcome("KESTRO_SANDBOX_VIDEO").equals("ok");
        // The video plays for its length before it reports its end.
        Sandbox.answerLater(() -> {
            if (completed) {
                KestroActivity.rewardVideoSuccess();
            } else {
                KestroActivity.rewardVideoFailed();
            }
        }, completed ? videoMillis() : 0);
    }

    private static int videoMillis() {
        int length = DesktopSettings.getInt("KESTRO_SANDBOX_VIDEO_MS", -1);
        return length < 0 ? showMillis() : Math.min(60000, length);
    }

    private static int showMillis() {
        return Math.max(0, Math.min(60000, DesktopSettings.getInt("KESTRO_SANDBOX_AD_SHOW_MS", 0)));
    }

    // The number configured under `key`, 0 when there is none or it is not a number.
    public static double getRemoteConfig(String key) {
        String value = DesktopSettings.listEntry("KESTRO_SANDBOX_REMOTE_CONFIG", key);
        try {
            return value == null ? 0 : Double.parseDouble(value);
        } catch (NumberFormatException e) {
            return 0;
        }
    }
}
