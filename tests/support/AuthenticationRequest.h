// Test support: fills the transport's tables with the authentication request as the game's
// request manager builds it: the eight device headers from the device-information plug-in and
// the Authorization header signed with an empty token.
#pragma once

#include "net/KRNetworkManager.h"
#include "net/KROAuthObject.h"
#include "platform/KRDeviceInfo.h"

#include <string>

namespace kestro_test {

inline void prepareAuthenticationRequest(kestro::KROAuthObject& oauth, const std::string& url) {
    oauth.setUrl(url);
    oauth.setToken("");
    oauth.setTokenSecret("");
    kestro::KRNetworkManager* network = kestro::KRNetworkManager::getInstance();
    network->clearHeaderParams();
    network->clearPostParams();
    network->setHeaderParam("X-uuid", KRDeviceInfo::getUUID().c_str());
    network->setHeaderParam("X-guid", KRDeviceInfo::getGUID().c_str());
    network->setHeaderParam("X-countryCode", KRDeviceInfo::getCountryCode().c_str());
    network->setHeaderParam("X-appVersion", KRDeviceInfo::getAppVersion().c_str());
    network->setHeaderParam("X-packageName", KRDeviceInfo::getPackageName().c_str());
    network->setHeaderParam("X-deviceName", KRDeviceInfo::getDeviceName().c_str());
    network->setHeaderParam("X-osVersion", KRDeviceInfo::getOSVersion().c_str());
    network->setHeaderParam("X-osType", KRDeviceInfo::getPlatform().c_str());
    std::string authorization = oauth.generateAuthorizationText(
        oauth.generateOAuthParam(), network->getHeaderParams(), network->getPostParams());
    network->setHeaderParam("Authorization", authorization.c_str());
}

}  // namespace kestro_test
