package org.kestro.plugin;

import java.nio.file.Path;
import org.kestro.desktop.DesktopSettings;

// Opens pages in the desktop's browser and records every request in "opened_urls.txt" of the
// writable folder (one URL a line), so that the headless edition and the tests can see them.
public final class KRWebUtil {
    private KRWebUtil() {}

    public static void openUrl(String url) {
        Path record = DesktopSettings.writableFile("opened_urls.txt");
        if (record != null) {
            synchronized (KRWebUtil.class) {
                DesktopSettings.writeTextAtomically(record,
                        DesktopSettings.readText(record) + DesktopSettings.oneLine(url) + "\n");
            }
        }
        // Only web pages go to the browser: an address from a server answer must not open local
        // files or other programs' schemes.
        String lower = url.toLowerCase();
        String browser = DesktopSettings.get("KESTRO_DESKTOP_BROWSER", "");
        if (!browser.isEmpty() && (lower.startsWith("http://") || lower.startsWith("https://"))) {
            DesktopSettings.launch(browser, url);
        }
    }
}
