#pragma once

#include <string>

// The desktop edition's platform: an embedded JVM running the plug-in jar of platform-desktop/
// (the plug-in classes and the activity). start() launches it, registers the activity's native
// entry points, hands over the settings the plug-ins use (never a secret of the build) and the
// writable folder, and creates the activity. The plug-ins answer through the activity's queue,
// which drainMainThreadQueue() empties on the main thread, once per frame.
// Main thread only.
class DesktopPlatform {
public:
    // The plug-in jar: $KESTRO_PLATFORM_JAR when set, else "../lib/kestro-platform.jar" next to
    // the folder of the running executable (build/bin, build/tests, build/bench).
    static std::string getJarPath();

    // Returns true at once when already started. Returns false, with one line on standard
    // error, when the jar is missing or the JVM or the activity cannot start.
    static bool start();
    static bool isStarted();

    // Tells the plug-ins where to keep their records (after the writable folder changed).
    static void setWritablePath(const std::string& path);
    // Sets a plug-in setting, for example a sandbox outcome ("KESTRO_SANDBOX_VIDEO", "fail").
    static void setSetting(const std::string& key, const std::string& value);

    // Runs the platform answers queued so far (each calls a native entry point); returns how
    // many ran. Does nothing before start(). The shell calls it once per pass of its loop, also
    // while the director's frame loop is stopped (an advertisement on screen stops it, and its
    // end arrives through this queue).
    static int drainMainThreadQueue();
};
