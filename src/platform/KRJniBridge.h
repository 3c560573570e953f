// src/platform: the native half of the boundary with the platform plug-in classes. Each bridge
// class (KRDeviceInfo, KRCrypto, KRWebUtil, KRPushNotification, KRPurchase, KRAdManager) bears
// the name of the Java plug-in class it calls, through the engine's JNI access; the activity's
// native entry points (KRActivityNatives) bring the platform's answers back. On the desktop,
// DesktopPlatform starts the embedded JVM with the plug-in jar. Depends on engine/jni,
// engine/scene (the main thread's queue), engine/storage and engine/base.
//
// Threads: every call into Java and every native entry point runs on the engine's main thread.
// Failures: a missing class or method is silent ("" or nothing); an exception thrown by a plug-in
// is printed on standard error, cleared, and counts as no answer.
#pragma once

#include <string>

// The Java package of the plug-in classes, as a JNI path prefix.
#define KR_PLUGIN_PACKAGE "org/kestro/plugin/"

// Calls the static method "()Ljava/lang/String;" of the class and returns its answer as UTF-8;
// "" when the class or the method cannot be found, or the answer is null.
std::string executeMethodReturnString(const char* className, const char* methodName);

// Calls the static method "()V" of the class; does nothing when it cannot be found.
void executeVoidMethod(const char* className, const char* methodName);

// Calls the static method "(Ljava/lang/String;)V" of the class with `text`; does nothing when
// it cannot be found.
void executeVoidMethodWithString(const char* className, const char* methodName, const std::string& text);
