#pragma once

#include <string>
#include <vector>

namespace engine {

// Starts the JVM inside this process (JNI invocation API) and hands it to JniHelper. The calling
// thread becomes attached; it should be the main thread, which then makes every call into Java.
// A process can hold one JVM only, and a JVM cannot be started again after it ended, so the JVM
// lives until the process exits.
class JavaVirtualMachine {
public:
    // Starts the JVM with `classPath` (colon-separated jars or folders) and extra options
    // ("-Dname=value", "-Xmx64m"). Returns true at once when a JVM already runs. Returns false,
    // with one line on standard error, when libjvm refuses to start.
    static bool start(const std::string& classPath, const std::vector<std::string>& options = {});
    static bool isRunning();
};

}  // namespace engine
