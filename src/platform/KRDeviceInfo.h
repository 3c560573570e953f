#pragma once

#include <string>

// Device and build information from the device-information plug-in. The two identifiers are
// asked from the platform once per installation and kept in the key-value store ("uuid",
// "guid"); the other values are asked anew on every call. Main thread only.
class KRDeviceInfo {
public:
    static std::string getUUID();
    static std::string getGUID();
    static std::string getDeviceName();
    static std::string getAppVersion();
    static std::string getCountryCode();
    static std::string getOSVersion();
    static std::string getPackageName();
    // Decimal platform code; "3" is the Amazon store build.
    static std::string getPlatform();
};
