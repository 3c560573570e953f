/*
 * Wraps calls to static Java methods with no argument or one string, so that plug-in classes need
 * no JNI code of their own for them. Each helper looks the method up, calls it, clears any
 * exception and releases the method info. Failures are not reported beyond an empty string.
 */
#include "platform/KRJniBridge.h"

#include "engine/jni/JniHelper.h"

using engine::JniHelper;
using engine::JniLocalRef;
using engine::JniMethodInfo;

std::string executeMethodReturnString(const char* className, const char* methodName) {
    JniMethodInfo info;
    if (!JniHelper::getStaticMethodInfo(info, className, methodName, "()Ljava/lang/String;")) {
        return "";
    }
    JniLocalRef<jstring> answer(
        info.env, static_cast<jstring>(info.env->CallStaticObjectMethod(info.classID, info.methodID)));
    std::string result;
    // The exception check comes before the answer is used, because a call that threw has no valid
    // result.
    if (!JniHelper::clearPendingException(info.env)) {
        result = JniHelper::jstring2string(info.env, answer.get());
    }
    JniHelper::releaseMethodInfo(info);
    return result;
}

void executeVoidMethod(const char* className, const char* methodName) {
    JniMethodInfo info;
    if (!JniHelper::getStaticMethodInfo(info, className, methodName, "()V")) {
        return;
    }
    info.env->CallStaticVoidMethod(info.classID, info.methodID);
    JniHelper::clearPendingException(info.env);
    JniHelper::releaseMethodInfo(info);
}

void executeVoidMethodWithString(const char* className, const char* methodName, const std::string& text) {
    JniMethodInfo info;
    if (!JniHelper::getStaticMethodInfo(info, className, methodName, "(Ljava/lang/String;)V")) {
        return;
    }
    JniLocalRef<jstring> jText(info.env, JniHelper::newString(info.env, text));
    // A failed conversion skips only the call; the method info found above still has to be
    // released.
    if (jText) {
        info.env->CallStaticVoidMethod(info.classID, info.methodID, jText.get());
        JniHelper::clearPendingException(info.env);
    }
    JniHelper::releaseMethodInfo(info);
}
