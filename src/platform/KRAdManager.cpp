/*
 * Forwards advertising calls to static methods of the Java plug-in class. The two void calls
 * return no outcome, whereas getRemoteConfig waits for its number.
 */
#include "platform/KRAdManager.h"

#include "engine/jni/JniHelper.h"
#include "platform/KRJniBridge.h"

using engine::JniHelper;
using engine::JniLocalRef;
using engine::JniMethodInfo;

namespace {

const char* const kPluginClass = KR_PLUGIN_PACKAGE "KRAdManager";

}  // namespace

void KRAdManager::loadInterstitialAd() {
    executeVoidMethod(kPluginClass, "loadInterstitialAd");
}

void KRAdManager::requestVideo() {
    executeVoidMethod(kPluginClass, "requestVideo");
}

double KRAdManager::getRemoteConfig(const std::string& key) {
    JniMethodInfo info;
    if (!JniHelper::getStaticMethodInfo(info, kPluginClass, "getRemoteConfig", "(Ljava/lang/String;)D")) {
        return 0;
    }
    double value = 0;
    JniLocalRef<jstring> jKey(info.env, JniHelper::newString(info.env, key));
    // If the key could not be converted the call is skipped, and value keeps its 0.
    if (jKey) {
        value = info.env->CallStaticDoubleMethod(info.classID, info.methodID, jKey.get());
        // After an exception the returned double is meaningless, so it is replaced by 0. A caller
        // cannot tell this from a configured 0.
        if (JniHelper::clearPendingException(info.env)) {
            value = 0;
        }
    }
    JniHelper::releaseMethodInfo(info);
    return value;
}
