// Test support: the activity's native methods called the way the Java side calls them, through
// the JVM and the registered entry points (a store or an advertising network answering).
#pragma once

#include "engine/jni/JniHelper.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestro_test {

// Calls the static native method of the activity with an int and one or two strings; a null in
// `strings` passes a null Java string.
inline void callActivityNative(const char* method, const char* signature, int code,
                               std::vector<const char*> strings) {
    using engine::JniHelper;
    engine::JniMethodInfo info;
    ASSERT_TRUE(JniHelper::getStaticMethodInfo(info, "org/kestro/desktop/KestroActivity", method, signature));
    std::vector<jstring> jstrings;
    for (const char* text : strings) {
        jstrings.push_back(text ? JniHelper::newString(info.env, text) : nullptr);
    }
    if (jstrings.size() == 1) {
        info.env->CallStaticVoidMethod(info.classID, info.methodID, static_cast<jint>(code), jstrings[0]);
    } else {
        info.env->CallStaticVoidMethod(info.classID, info.methodID, static_cast<jint>(code), jstrings[0],
                                       jstrings[1]);
    }
    EXPECT_FALSE(JniHelper::clearPendingException(info.env));
    for (jstring text : jstrings) {
        if (text) {
            info.env->DeleteLocalRef(text);
        }
    }
    JniHelper::releaseMethodInfo(info);
}

}  // namespace kestro_test
