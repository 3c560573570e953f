package org.kestro.desktop;

import java.util.concurrent.Executors;
import java.util.concurrent.ScheduledExecutorService;
import java.util.concurrent.ThreadFactory;
import java.util.concurrent.TimeUnit;

// The sandboxes (store, advertising) answer like the real services: later, from a thread of
// their own, and always through the main-thread queue.
public final class Sandbox {
    private static final ScheduledExecutorService worker = Executors.newSingleThreadScheduledExecutor(
            new ThreadFactory() {
                @Override
                public Thread newThread(Runnable r) {
                    Thread thread = new Thread(r, "kestro-sandbox");
                    thread.setDaemon(true);
                    return thread;
                }
            });

    private Sandbox() {}

    // Posts `answer` to the main-thread queue after the configured delay
    // (KESTRO_SANDBOX_DELAY_MS, default 0).
    public static void answerLater(Runnable answer) {
        answerLater(answer, 0);
    }

    // The same, `extraMs` later still (a service that is slow this time).
    public static void answerLater(Runnable answer, int extraMs) {
        int delay = Math.max(0, DesktopSettings.getInt("KESTRO_SANDBOX_DELAY_MS", 0)) + Math.max(0, extraMs);
        worker.schedule(() -> KestroActivity.post(answer), delay, TimeUnit.MILLISECONDS);
    }

    // Runs `work` on the sandbox's own thread after `delayMs`: what a service does on its side
    // without answering the game.
    public static void runLater(Runnable work, int delayMs) {
        worker.schedule(work, Math.max(0, delayMs), TimeUnit.MILLISECONDS);
    }

    // The configured outcome of a sandbox operation: "ok" unless the setting says otherwise.
    public static String outcome(String key) {
        return DesktopSettings.get(key, "ok").trim().toLowerCase();
    }

    // A JSON string literal of `text`.
    public static String quote(String text) {
        StringBuilder out = new StringBuilder("\"");
        for (int i = 0; i < text.length(); ++i) {
            char c = text.charAt(i);
            switch (c) {
                case '"': out.append("\\\""); break;
                case '\\': out.append("\\\\"); break;
                case '\n': out.append("\\n"); break;
                case '\r': out.append("\\r"); break;
                case '\t': out.append("\\t"); break;
                default:
                    if (c < 0x20) {
                        out.append(String.format("\\u%04x", (int) c));
                    } else {
                        out.append(c);
                    }
            }
        }
        return out.append('"').toString();
    }
}
