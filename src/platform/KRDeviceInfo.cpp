/*
 * Answers questions about the device and the build by calling the Java plug-in through
 * executeMethodReturnString. The two identifiers go through the key-value store first, so they
 * normally stay the same between runs, while the other getters make a JNI call each time. A
 * plug-in failure shows up as an empty string.
 */
#include "platform/KRDeviceInfo.h"

#include "engine/storage/KeyValueStore.h"
#include "platform/KRJniBridge.h"

namespace {

const char* const kPluginClass = KR_PLUGIN_PACKAGE "KRDeviceInfo";

// The stored answer, or the plug-in's answer stored for next time. An empty answer is stored
// too, and asked again at the next call.
std::string storedIdentifier(const char* key, const char* method) {
    engine::KeyValueStore* store = engine::KeyValueStore::getInstance();
    std::string value = store->getStringForKey(key, "");
    // With nothing under "uuid", the plug-in is asked and its answer stored; the next call finds
    // that text and makes no JNI call.
    if (value.empty()) {
        value = executeMethodReturnString(kPluginClass, method);
        store->setStringForKey(key, value);
    }
    return value;
}

}  // namespace

std::string KRDeviceInfo::getUUID() {
    // The key names a value already saved on devices, so changing it would make the plug-in be
    // asked again.
    return storedIdentifier("uuid", "getUUID");
}

std::string KRDeviceInfo::getGUID() {
    return storedIdentifier("guid", "getGUID");
}

std::string KRDeviceInfo::getDeviceName() {
    return executeMethodReturnString(kPluginClass, "getDeviceName");
}

std::string KRDeviceInfo::getAppVersion() {
    return executeMethodReturnString(kPluginClass, "getAppVersion");
}

std::string KRDeviceInfo::getCountryCode() {
    return executeMethodReturnString(kPluginClass, "getCountryCode");
}

std::string KRDeviceInfo::getOSVersion() {
    return executeMethodReturnString(kPluginClass, "getOSVersion");
}

std::string KRDeviceInfo::getPackageName() {
    return executeMethodReturnString(kPluginClass, "getPackageName");
}

std::string KRDeviceInfo::getPlatform() {
    return executeMethodReturnString(kPluginClass, "getPlatform");
}
