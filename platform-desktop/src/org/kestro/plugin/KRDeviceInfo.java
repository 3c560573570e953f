// org.kestro.plugin: the platform plug-in classes that the native game calls through JNI.
// Every method is static and is called on the native main thread.
package org.kestro.plugin;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.Locale;
import java.util.UUID;
import org.kestro.desktop.DesktopSettings;

// Device information from the system; the application's identity from the settings.
public final class KRDeviceInfo {
    private KRDeviceInfo() {}

    // Stable identifiers derived from the machine's identity and the user, so that the same
    // installation reports the same device; random when the machine has no identity (the native
    // side keeps the first answer in its key-value store anyway).
    public static String getUUID() {
        return deviceIdentifier("uuid");
    }

    public static String getGUID() {
        return deviceIdentifier("guid");
    }

    public static String getDeviceName() {
        String model = firstLine("/sys/devices/virtual/dmi/id/product_name");
        return model.isEmpty() ? "Desktop " + System.getProperty("os.arch", "") : model;
    }

    public static String getAppVersion() {
        return DesktopSettings.get("KESTRO_APP_VERSION", "");
    }

    public static String getCountryCode() {
        return Locale.getDefault().getCountry();
    }

    public static String getOSVersion() {
        return System.getProperty("os.name", "") + " " + System.getProperty("os.version", "");
    }

    public static String getPackageName() {
        return DesktopSettings.get("KESTRO_PACKAGE_NAME", "");
    }

    public static String getPlatform() {
        return DesktopSettings.get("KESTRO_PLATFORM_CODE", "");
    }

    private static String deviceIdentifier(String kind) {
        String machine = firstLine("/etc/machine-id");
        if (machine.isEmpty()) {
            return UUID.randomUUID().toString();
        }
        String seed = kind + ":" + machine + ":" + System.getProperty("user.name", "") + ":" + getPackageName();
        return UUID.nameUUIDFromBytes(seed.getBytes(StandardCharsets.UTF_8)).toString();
    }

    private static String firstLine(String path) {
        try {
            for (String line : Files.readAllLines(Paths.get(path), StandardCharsets.UTF_8)) {
                return line.trim();
            }
        } catch (Exception e) {
            // unreadable: the caller falls back
        }
        return "";
    }
}
