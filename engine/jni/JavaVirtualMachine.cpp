/*
 * Builds the JVM's option strings, creates the JVM and publishes its pointer through JniHelper.
 * That pointer is the one record of a running JVM: start and isRunning both test it, and it stays
 * null after a failed start.
 */
#include "engine/jni/JavaVirtualMachine.h"

#include "engine/base/Log.h"
#include "engine/jni/JniHelper.h"

#include <mutex>

namespace engine {

bool JavaVirtualMachine::start(const std::string& classPath, const std::vector<std::string>& options) {
    static std::mutex startMutex;
    // Held for the whole start, so a second caller waits and then finds the first one's JVM.
    std::lock_guard<std::mutex> lock(startMutex);
    if (JniHelper::getJavaVM()) {
        return true;
    }
    std::vector<std::string> texts;
    texts.push_back("-Djava.class.path=" + classPath);
    // The process keeps its own handling of SIGINT, SIGTERM and SIGQUIT.
    texts.push_back("-Xrs");
    // A small heap and the simplest collector: the plug-ins hold a few strings.
    texts.push_back("-Xmx64m");
    texts.push_back("-XX:+UseSerialGC");
    texts.push_back("-XX:TieredStopAtLevel=1");
    texts.insert(texts.end(), options.begin(), options.end());
    // texts must not change from here on: the options point straight into its strings.
    std::vector<JavaVMOption> vmOptions(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        vmOptions[i].optionString = const_cast<char*>(texts[i].c_str());
        vmOptions[i].extraInfo = nullptr;
    }
    JavaVMInitArgs args;
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(vmOptions.size());
    args.options = vmOptions.data();
    // An option the JVM does not recognize makes the start fail instead of being skipped.
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    jint result = JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args);
    if (result != JNI_OK) {
        logError("engine", "the JVM did not start (JNI_CreateJavaVM returned %d)", static_cast<int>(result));
        return false;
    }
    JniHelper::setJavaVM(vm);
    return true;
}

bool JavaVirtualMachine::isRunning() {
    return JniHelper::getJavaVM() != nullptr;
}

}  // namespace engine
