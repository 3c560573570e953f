package org.kestro.desktop;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.util.concurrent.ConcurrentHashMap;

// Settings handed over by the native side (KEY -> value) and the writable folder, plus the
// small file helpers the plug-ins use to record what they did there.
public final class DesktopSettings {
    private static final ConcurrentHashMap<String, String> values = new ConcurrentHashMap<>();
    private static volatile String writablePath = "";

    private DesktopSettings() {}

    static void set(String key, String value) {
        if (key != null) {
            values.put(key, value == null ? "" : value);
        }
    }

    public static String get(String key, String fallback) {
        String value = values.get(key);
        return value == null ? fallback : value;
    }

    public static int getInt(String key, int fallback) {
        try {
            return Integer.parseInt(get(key, "").trim());
        } catch (NumberFormatException e) {
            return fallback;
        }
    }

    // The value of `name` in a setting that lists "name=value;name=value"; null when absent.
    public static String listEntry(String key, String name) {
        for (String entry : get(key, "").split(";")) {
            int equals = entry.indexOf('=');
            if (equals > 0 && entry.substring(0, equals).trim().equals(name)) {
                return entry.substring(equals + 1).trim();
            }
        }
        return null;
    }

    static void setWritablePath(String path) {
        writablePath = path == null ? "" : path;
    }

    // A file of the writable folder; null when no folder was handed over.
    public static Path writableFile(String name) {
        return writablePath.isEmpty() ? null : Paths.get(writablePath, name);
    }

    public static String readText(Path file) {
        try {
            return new String(Files.readAllBytes(file), StandardCharsets.UTF_8);
        } catch (IOException e) {
            return "";
        }
    }

    // Replaces the file in one step (temporary file flushed to the disk, then renamed over the
    // old one, then the folder flushed), so that a crash or a power cut at any moment leaves the
    // old or the new content. Returns false when the new content could not be kept.
    public static boolean writeTextAtomically(Path file, String text) {
        Path temp = file.resolveSibling(file.getFileName() + ".tmp");
        try {
            try (FileChannel channel = FileChannel.open(temp, StandardOpenOption.CREATE,
                    StandardOpenOption.TRUNCATE_EXISTING, StandardOpenOption.WRITE)) {
                ByteBuffer bytes = ByteBuffer.wrap(text.getBytes(StandardCharsets.UTF_8));
                while (bytes.hasRemaining()) {
                    channel.write(bytes);
                }
                channel.force(true);
            }
            Files.move(temp, file, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
        } catch (IOException e) {
            System.err.println("platform-desktop: cannot write " + file + ": " + e.getMessage());
            return false;
        }
        // The rename itself lives in the folder. Flushing a folder is not possible everywhere;
        // where it is not, the rename is as durable as the system makes it.
        try (FileChannel folder = FileChannel.open(file.toAbsolutePath().getParent(), StandardOpenOption.READ)) {
            folder.force(true);
        } catch (IOException e) {
            // see above
        }
        return true;
    }

    // Starts an outside program with the given arguments (no shell); false when it cannot run.
    public static boolean launch(String... command) {
        try {
            new ProcessBuilder(command).redirectErrorStream(true)
                    .redirectOutput(ProcessBuilder.Redirect.DISCARD).start();
            return true;
        } catch (IOException e) {
            return false;
        }
    }

    // One line of a record file: tabs and line breaks of outside text become blanks.
    public static String oneLine(String text) {
        return text.replace('\t', ' ').replace('\n', ' ').replace('\r', ' ');
    }
}
