package org.kestro.plugin;

import java.nio.file.Path;
import java.util.LinkedHashMap;
import java.util.Map;
import java.util.concurrent.Executors;
import java.util.concurrent.ScheduledExecutorService;
import java.util.concurrent.ScheduledFuture;
import java.util.concurrent.TimeUnit;
import org.kestro.desktop.DesktopSettings;

// Local notifications. Scheduled ones are kept in "notifications.txt" of the writable folder, one
// a line ("id<TAB>delay seconds<TAB>due time in ms<TAB>message"); a cancelled or replaced one is
// removed. When one falls due (while the game runs), its line moves to "notifications_shown.txt"
// ("id<TAB>due time in ms<TAB>message") and, when the setting KESTRO_DESKTOP_NOTIFIER names a
// program that can be started (notify-send), it shows the message on the desktop; without one the
// record is all there is.
public final class KRPushNotification {
    private static final String TITLE = "kestro";
    private static final Map<Integer, ScheduledFuture<?>> timers = new LinkedHashMap<>();
    private static ScheduledExecutorService timer;

    private KRPushNotification() {}

    public static synchronized void show(String message, int delaySeconds, int id) {
        long due = System.currentTimeMillis() + Math.max(0, delaySeconds) * 1000L;
        String text = DesktopSettings.oneLine(message);
        rewrite(id, id + "\t" + delaySeconds + "\t" + due + "\t" + text);
        cancelTimer(id);
        if (timer == null) {
            timer = Executors.newSingleThreadScheduledExecutor(r -> {
                Thread thread = new Thread(r, "kestro-notifications");
                thread.setDaemon(true);
                return thread;
            });
        }
        timers.put(id, timer.schedule(() -> fallDue(id, due, message), Math.max(0, delaySeconds), TimeUnit.SECONDS));
    }

    public static synchronized void cancel(int id) {
        rewrite(id, null);
        cancelTimer(id);
    }

    private static synchronized void fallDue(int id, long due, String message) {
        ScheduledFuture<?> pending = timers.get(id);
        if (pending == null || pending.isCancelled()) {
            return;
        }
        timers.remove(id);
        rewrite(id, null);
        Path shown = DesktopSettings.writableFile("notifications_shown.txt");
        if (shown != null) {
            DesktopSettings.writeTextAtomically(shown, DesktopSettings.readText(shown) + id + "\t" + due + "\t"
                    + DesktopSettings.oneLine(message) + "\n");
        }
        String notifier = DesktopSettings.get("KESTRO_DESKTOP_NOTIFIER", "");
        if (!notifier.isEmpty()) {
            DesktopSettings.launch(notifier, TITLE, message);
        }
    }

    private static void cancelTimer(int id) {
        ScheduledFuture<?> pending = timers.remove(id);
        if (pending != null) {
            pending.cancel(false);
        }
    }

    // Drops the line of `id` and appends `line` when it is not null.
    private static void rewrite(int id, String line) {
        Path record = DesktopSettings.writableFile("notifications.txt");
        if (record == null) {
            return;
        }
        StringBuilder out = new StringBuilder();
        for (String existing : DesktopSettings.readText(record).split("\n")) {
            if (!existing.isEmpty() && !existing.startsWith(id + "\t")) {
                out.append(existing).append('\n');
            }
        }
        if (line != null) {
            out.append(line).append('\n');
        }
        DesktopSettings.writeTextAtomically(record, out.toString());
    }
}
