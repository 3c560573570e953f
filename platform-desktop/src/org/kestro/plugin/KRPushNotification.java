package org.kestro.plugin;

import java.nio.file.Path;
import java.util.LinkedHashMap;
import java.util.Map;
import java.util.concurrent.Executors;
import java.util.concurrent.ScheduledExecutorService;
import java.util.concurrent.ScheduledFuture;
import java.util.concurrent.TimeUnit;
import org.kestro.desktop.DesktopSettings;

// Local notifications: kept in "notifications.txt" of the writable folder, one scheduled
// notification a line ("id<TAB>delay seconds<TAB>due time in ms<TAB>message"); a cancelled or
// replaced one is removed. When the setting KESTRO_DESKTOP_NOTIFIER names a program
// (notify-send), it shows the message when due.
public final class KRPushNotification {
    private static final Map<Integer, ScheduledFuture<?>> timers = new LinkedHashMap<>();
    private static ScheduledExecutorService timer;

    private KRPushNotification() {}

    public static synchronized void show(String message, int delaySeconds, int id) {
        long due = System.currentTimeMillis() + Math.max(0, delaySeconds) * 1000L;
        rewrite(id, id + "\t" + delaySeconds + "\t" + due + "\t" + DesktopSettings.oneLine(message));
        cancelTimer(id);
        String notifier = DesktopSettings.get("KESTRO_DESKTOP_NOTIFIER", "");
        if (!notifier.isEmpty()) {
            if (timer == null) {
                timer = Executors.newSingleThreadScheduledExecutor(r -> {
                    Thread thread = new Thread(r, "kestro-notifications");
                    thread.setDaemon(true);
                    return thread;
                });
            }
            timers.put(id, timer.schedule(() -> DesktopSettings.launch(notifier, message),
                                          Math.max(0, delaySeconds), TimeUnit.SECONDS));
        }
    }

    public static synchronized void cancel(int id) {
        rewrite(id, null);
        cancelTimer(id);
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
