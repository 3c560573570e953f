/*
 * Brings up the embedded JVM and drives the Java activity class through static method calls.
 * start() works in a fixed order: find the jar, launch the JVM, bind the native methods, pass the
 * settings and the writable folder, then call onCreate. g_started becomes true only after the last
 * step; it makes a repeated start() return at once and opens drainMainThreadQueue. The two setters
 * do not check it, because start() itself uses them before it is set.
 */
#include "platform/DesktopPlatform.h"

#include "engine/base/Config.h"
#include "engine/base/Log.h"
#include "engine/jni/JavaVirtualMachine.h"
#include "engine/jni/JniHelper.h"
#include "engine/storage/FileUtils.h"
#include "platform/KRActivityNatives.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

using engine::JniHelper;
using engine::JniLocalRef;
using engine::JniMethodInfo;

namespace {

const char* const kActivityClass = "org/kestro/desktop/KestroActivity";

// The settings the plug-ins read. Secrets of the build (pass phrases, the consumer secret) are
// deliberately not among them.
const char* const kPluginSettings[] = {
    "KESTRO_APP_VERSION",
    "KESTRO_PACKAGE_NAME",
    "KESTRO_PLATFORM_CODE",
    "KESTRO_DESKTOP_BROWSER",
    "KESTRO_DESKTOP_NOTIFIER",
    "KESTRO_SANDBOX_DELAY_MS",
    "KESTRO_SANDBOX_VIDEO_MS",
    "KESTRO_SANDBOX_STORE_PRODUCTS",
    "KESTRO_SANDBOX_STORE_PURCHASE",
    "KESTRO_SANDBOX_STORE_RETRY",
    "KESTRO_SANDBOX_STORE_RESTORE",
    "KESTRO_SANDBOX_STORE_CURRENCY",
    "KESTRO_SANDBOX_STORE_DEFAULT_PRICE",
    "KESTRO_SANDBOX_STORE_PRICES",
    "KESTRO_SANDBOX_STORE_SLOW_MS",
    "KESTRO_SANDBOX_STORE_FINISH_DELAY_MS",
    "KESTRO_SANDBOX_INTERSTITIAL",
    "KESTRO_SANDBOX_VIDEO",
    "KESTRO_SANDBOX_REMOTE_CONFIG",
};

bool g_started = false;

// Calls a static void activity method with one string, or with two when second is not null. The
// signature must name the same number of strings, since JNI does not check variadic arguments
// against it. A method that cannot be found is skipped without telling the caller.
void callActivity(const char* method, const char* signature, const std::string& first,
                  const std::string* second) {
    JniMethodInfo info;
    if (!JniHelper::getStaticMethodInfo(info, kActivityClass, method, signature)) {
        return;
    }
    JniLocalRef<jstring> a(info.env, JniHelper::newString(info.env, first));
    if (second) {
        JniLocalRef<jstring> b(info.env, JniHelper::newString(info.env, *second));
        info.env->CallStaticVoidMethod(info.classID, info.methodID, a.get(), b.get());
    } else {
        info.env->CallStaticVoidMethod(info.classID, info.methodID, a.get());
    }
    // A Java exception left pending would disturb the JNI calls that follow. Its result is not
    // used, so callers do not learn that the method threw.
    JniHelper::clearPendingException(info.env);
    JniHelper::releaseMethodInfo(info);
}

std::string executableFolder() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) {
        return "";
    }
    // readlink writes no terminating zero, so the string is built from the returned length.
    std::string text(path, static_cast<size_t>(length));
    size_t slash = text.rfind('/');
    // The slash is kept: "/opt/app/bin/game" gives "/opt/app/bin/", and getJarPath then yields
    // "/opt/app/bin/../lib/kestro-platform.jar". An empty result makes that path relative to the
    // working directory.
    return slash == std::string::npos ? "" : text.substr(0, slash + 1);
}

}  // namespace

std::string DesktopPlatform::getJarPath() {
    const char* fromEnv = std::getenv("KESTRO_PLATFORM_JAR");
    // A variable that is set but empty counts as unset.
    if (fromEnv && *fromEnv) {
        return fromEnv;
    }
    return executableFolder() + "../lib/kestro-platform.jar";
}

bool DesktopPlatform::start() {
    if (g_started) {
        return true;
    }
    std::string jar = getJarPath();
    if (!std::ifstream(jar).good()) {
        engine::logError("platform", "the plug-in jar %s is missing", jar.c_str());
        return false;
    }
    if (!engine::JavaVirtualMachine::start(jar)) {
        return false;
    }
    // Binding comes before onCreate, because a Java native method called while unbound throws
    // UnsatisfiedLinkError.
    if (!KRActivityNatives::registerNatives(kActivityClass)) {
        engine::logError("platform", "%s in %s lacks the activity's native methods", kActivityClass,
                         jar.c_str());
        return false;
    }
    const engine::Config& config = engine::Config::getInstance();
    // Settings and writable folder go in before onCreate, so the activity can already use them
    // there. A plug-in setting missing from the list is not passed on by this loop.
    for (const char* key : kPluginSettings) {
        setSetting(key, config.get(key));
    }
    // This value is read with getPath instead of get, so it cannot join the list above.
    setSetting("KESTRO_SANDBOX_STORE_PRIVATE_KEY", config.getPath("KESTRO_SANDBOX_STORE_PRIVATE_KEY"));
    setWritablePath(engine::FileUtils::getInstance()->getWritablePath());

    JniMethodInfo info;
    if (!JniHelper::getStaticMethodInfo(info, kActivityClass, "onCreate", "()V")) {
        engine::logError("platform", "%s cannot be created", kActivityClass);
        return false;
    }
    info.env->CallStaticVoidMethod(info.classID, info.methodID);
    // An exception thrown by onCreate is the only sign of failure here. g_started then stays
    // false, and another start() repeats the whole sequence.
    bool failed = JniHelper::clearPendingException(info.env);
    JniHelper::releaseMethodInfo(info);
    if (failed) {
        return false;
    }
    g_started = true;
    return true;
}

bool DesktopPlatform::isStarted() {
    return g_started;
}

void DesktopPlatform::setWritablePath(const std::string& path) {
    callActivity("setWritablePath", "(Ljava/lang/String;)V", path, nullptr);
}

void DesktopPlatform::setSetting(const std::string& key, const std::string& value) {
    callActivity("setSetting", "(Ljava/lang/String;Ljava/lang/String;)V", key, &value);
}

int DesktopPlatform::drainMainThreadQueue() {
    if (!g_started) {
        return 0;
    }
    JniMethodInfo info;
    if (!JniHelper::getStaticMethodInfo(info, kActivityClass, "drainMainThreadQueue", "()I")) {
        return 0;
    }
    jint count = info.env->CallStaticIntMethod(info.classID, info.methodID);
    // The number returned by a call that threw has no meaning, so 0 is reported, even if some
    // answers ran before the exception.
    if (JniHelper::clearPendingException(info.env)) {
        count = 0;
    }
    JniHelper::releaseMethodInfo(info);
    return static_cast<int>(count);
}
