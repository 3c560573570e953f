/*
 * Computes a keyed digest by calling a static Java method with two strings and copying its answer
 * into a C++ string.
 */
#include "platform/KRCrypto.h"

#include "engine/jni/JniHelper.h"
#include "platform/KRJniBridge.h"

using engine::JniHelper;
using engine::JniLocalRef;
using engine::JniMethodInfo;

std::string KRCrypto::hmac_sha1_base64(const std::string& key, const std::string& data) {
    JniMethodInfo info;
    if (!JniHelper::getStaticMethodInfo(info, KR_PLUGIN_PACKAGE "KRCrypto", "hmac_sha1_base64",
                                        "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;")) {
        return "";
    }
    JniLocalRef<jstring> jKey(info.env, JniHelper::newString(info.env, key));
    JniLocalRef<jstring> jData(info.env, JniHelper::newString(info.env, data));
    std::string result;
    // Both conversions must succeed, since a null key or data would reach Java as a null argument.
    // Otherwise the result stays empty.
    if (jKey && jData) {
        JniLocalRef<jstring> answer(info.env, static_cast<jstring>(info.env->CallStaticObjectMethod(
                                                  info.classID, info.methodID, jKey.get(), jData.get())));
        // The answer is read only when the call did not throw. Callers should treat "" as failure.
        if (!JniHelper::clearPendingException(info.env)) {
            result = JniHelper::jstring2string(info.env, answer.get());
        }
    }
    JniHelper::releaseMethodInfo(info);
    return result;
}
