// platform-desktop: the desktop stand-in for the phone's activity and platform plug-ins. The
// native game embeds a JVM, loads this jar, registers the native methods below and calls the
// plug-in classes of org.kestro.plugin through JNI.
//
// Threading: the native side calls into Java on its main thread only. Java never calls a native
// method from one of its own threads: every answer is posted with post() and runs when the
// native main loop calls drainMainThreadQueue() (once per frame), on the main thread.
package org.kestro.desktop;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ConcurrentLinkedQueue;

public final class KestroActivity {
    private static final ConcurrentLinkedQueue<Runnable> mainThreadQueue = new ConcurrentLinkedQueue<>();
    private static KestroActivity instance;

    private KestroActivity() {}

    // Called once by the native side after it registered the natives and handed over the
    // settings (setSetting) and the writable folder. Gives the offer-wall side its context.
    public static void onCreate() {
        if (instance == null) {
            instance = new KestroActivity();
        }
        final KestroActivity activity = instance;
        post(() -> setActivity(activity));
    }

    // Queues work for the native main thread. Any thread may call it.
    public static void post(Runnable work) {
        mainThreadQueue.add(work);
    }

    // Runs the work queued so far, on the calling (native main) thread. Work posted while
    // draining waits for the next call, so that one frame never loops forever. Returns the
    // number of items run.
    public static int drainMainThreadQueue() {
        List<Runnable> batch = new ArrayList<>();
        for (int i = mainThreadQueue.size(); i > 0; --i) {
            Runnable work = mainThreadQueue.poll();
            if (work == null) {
                break;
            }
            batch.add(work);
        }
        for (Runnable work : batch) {
            // One failing answer must not take the rest of the frame's answers with it.
            try {
                work.run();
            } catch (RuntimeException e) {
                e.printStackTrace();
            }
        }
        return batch.size();
    }

    // Settings of the build and sandbox outcomes (KEY, value), from the native settings at
    // start and from the headless script later.
    public static void setSetting(String key, String value) {
        DesktopSettings.set(key, value);
    }

    // The folder where the desktop platform keeps its records (ends with "/").
    public static void setWritablePath(String path) {
        DesktopSettings.setWritablePath(path);
    }

    // Native entry points (registered by the native side; each is called on its main thread).
    public static native void requestProductsSuccess(int code, String productList);
    public static native void requestProductsFailed(int code, String message);
    public static native void requestPurchaseSuccess(int code, String first, String second);
    public static native void requestPurchaseFailed(int code, String message);
    public static native void requestRetryTransactionWithLaunchSuccess(int code, String pendingList, String ignored);
    public static native void requestRetryTransactionWithLaunchFailed(int code, String message);
    public static native void requestRestoreTransactionSuccess(int code, String restoredList);
    public static native void requestRestoreTransactionFailed(int code, String message);
    public static native void interstitialSuccess();
    public static native void interstitialFailed();
    public static native void rewardVideoSuccess();
    public static native void rewardVideoFailed();
    public static native void requestPointBalanceComplete(int points);
    public static native void dissmissOfferWall();
    public static native void willBeginAdViewActionNotification();
    public static native void didFinishAdViewActionNotification();
    public static native void setActivity(Object activity);
}
