/*
 * Calls the notification plug-in's static methods directly over JNI, because their integer
 * parameters do not fit the string-only helpers of the bridge.
 */
#include "platform/KRPushNotification.h"

#include "engine/jni/JniHelper.h"
#include "platform/KRJniBridge.h"

using engine::JniHelper;
using engine::JniLocalRef;
using engine::JniMethodInfo;

namespace {

const char* const kPluginClass = KR_PLUGIN_PACKAGE "KRPushNotification";

}  // namespace

void KRPushNotification::show(const std::string& message, int delaySeconds, int id) {
    JniMethodInfo info;
    // The signature stands for a string and two ints returning void; it must match the Java method
    // exactly or the lookup fails.
    if (!JniHelper::getStaticMethodInfo(info, kPluginClass, "show", "(Ljava/lang/String;II)V")) {
        return;
    }
    JniLocalRef<jstring> jMessage(info.env, JniHelper::newString(info.env, message));
    // Without a Java string the call is skipped, but the method info below is still released.
    if (jMessage) {
        info.env->CallStaticVoidMethod(info.classID, info.methodID, jMessage.get(),
                                       static_cast<jint>(delaySeconds), static_cast<jint>(id));
        // A pending Java exception has to be cleared before most other JNI functions may be
        // called.
        JniHelper::clearPendingException(info.env);
    }
    JniHelper::releaseMethodInfo(info);
}

void KRPushNotification::cancel(int id) {
    JniMethodInfo info;
    if (!JniHelper::getStaticMethodInfo(info, kPluginClass, "cancel", "(I)V")) {
        return;
    }
    info.env->CallStaticVoidMethod(info.classID, info.methodID, static_cast<jint>(id));
    JniHelper::clearPendingException(info.env);
    JniHelper::releaseMethodInfo(info);
}
