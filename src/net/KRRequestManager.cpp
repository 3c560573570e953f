/*
 * Posts signed requests through KRNetworkManager and turns each answer into a per-tag status
 * followed by at most one listener call. oauthRequest and apiRequest fill the transport's header
 * and post tables, send signs those tables and hands the request over, and the answer returns
 * through apiResponse or _apiErrorResponse. The tables belong to the shared transport, so a
 * request has to clear and fill them before send runs. Until setOauthObject has supplied a signer,
 * both request methods return without sending.
 */
#include "net/KRRequestManager.h"

#include "net/KRNetworkManager.h"
#include "net/KROAuthObject.h"
#include "platform/KRDeviceInfo.h"

namespace kestro {

KRRequestManager* KRRequestManager::s_pInstance = nullptr;

void KRRequestManager::KRRequestListener::apiResponse(const char*, const char*, int) {}
void KRRequestManager::KRRequestListener::oauthResponse(const char*, int) {}
void KRRequestManager::KRRequestListener::apiErrorResponse(const char*, const char*, int) {}
void KRRequestManager::KRRequestListener::oauthErrorResponse(const char*, const char*, int) {}

bool KRRequestManager::create() {
    return SingletonLifecycle<KRRequestManager>::create(s_pInstance);
}

void KRRequestManager::destroy() {
    SingletonLifecycle<KRRequestManager>::destroy(s_pInstance);
}

KRRequestManager::KRRequestManager() {
    // The pointer members have no initialisers in the class, so this gives them their first
    // defined values.
    _clear();
}

KRRequestManager::~KRRequestManager() {
    _destroy();
}

bool KRRequestManager::_init() {
    m_listener = nullptr;
    m_status.clear();
    return KRNetworkManager::create();
}

void KRRequestManager::_clear() {
    m_listener = nullptr;
    m_oauth = nullptr;
    m_status.clear();
    m_parsedBody = nullptr;
    m_parsedAnswer = nullptr;
}

void KRRequestManager::_finalize() {}

void KRRequestManager::_destroy() {
    KRNetworkManager::destroy();
}

int KRRequestManager::getRequstStatus(const std::string& tag) const {
    // A lookup with find adds no entry, so asking about an unknown tag leaves the map as it was.
    auto found = m_status.find(tag);
    return found == m_status.end() ? kStatusNone : found->second;
}

void KRRequestManager::setRequestStatus(const std::string& tag, int status) {
    m_status[tag] = status;
}

void KRRequestManager::oauthRequest(const std::string& url) {
    if (getRequstStatus(kOauthTag) == kStatusRequesting || !m_oauth) {
        return;
    }
    m_oauth->setUrl(url);
    // send signs with whatever the OAuth object holds at that moment, so the pair has to be
    // emptied before it runs.
    m_oauth->setTokenSecret("");
    m_oauth->setToken("");
    KRNetworkManager* network = KRNetworkManager::getInstance();
    // The tables can still hold the previous request's entries, including the Authorization header
    // that send adds. Without clearing, those would be signed and sent again.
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
    send(url, kOauthTag);
}

bool KRRequestManager::apiRequest(const std::string& url, const std::string& tag, const std::string& listText,
                                  bool versionCheck) {
    // A missing OAuth object also gives false, so false does not prove that an earlier list is on
    // its way.
    if (getRequstStatus(tag) == kStatusRequesting || !m_oauth) {
        return false;
    }
    m_oauth->setUrl(url);
    KRNetworkManager* network = KRNetworkManager::getInstance();
    network->clearHeaderParams();
    network->clearPostParams();
    network->setHeaderParam("X-versionCheck", versionCheck ? "1" : "0");
    network->setHeaderParam("X-appVersion", KRDeviceInfo::getAppVersion().c_str());
    network->setHeaderParam("X-osType", KRDeviceInfo::getPlatform().c_str());
    // The list must be in the post table before send, because the signature is computed from that
    // table.
    network->setPostParam("requestList", listText.c_str());
    send(url, tag);
    return true;
}

// Signs what the transport's tables hold and sends it; the tag is in flight from here on.
void KRRequestManager::send(const std::string& url, const std::string& tag) {
    KRNetworkManager* network = KRNetworkManager::getInstance();
    // The text is computed before the Authorization header is stored, so the header is not part of
    // its own input.
    const std::string authorization = m_oauth->generateAuthorizationText(
        m_oauth->generateOAuthParam(), network->getHeaderParams(), network->getPostParams());
    network->setHeaderParam("Authorization", authorization.c_str());
    network->sendRequest(
        url.c_str(), tag.c_str(), engine::HttpRequest::Type::Post,
        [](const char* answerTag, const char* body, int code) {
            // The callbacks capture nothing and look up the instance when the answer arrives. An
            // answer that finds no instance is dropped.
            if (s_pInstance) {
                s_pInstance->apiResponse(answerTag, body, code);
            }
        },
        [](const char* answerTag, const char* body, int code) {
            if (s_pInstance) {
                s_pInstance->_apiErrorResponse(answerTag, body, code);
            }
        });
    // This relies on the answer arriving after sendRequest has returned: a 2 or 3 set during that
    // call would be overwritten with 1 here.
    setRequestStatus(tag, kStatusRequesting);
}

void KRRequestManager::apiResponse(const char* tag, const char* body, int code) {
    engine::JsonPtr answer(engine::Json::parse(body));
    // A status that is not a number (absent, text, a list) is no success: the engine's integer
    // accessor would read text as 0.
    const engine::Json* status = answer ? answer->getMember("status") : nullptr;
    // For example, status 1 passes, status 2 fails, and the text "1" fails because it is not a
    // number.
    if (!status || !status->isNumber() || status->getInt() > 1) {
        _apiErrorResponse(tag, body, code);
        return;
    }
    // Leaving the in-flight state before the listener runs lets the listener send a new request
    // under the same tag.
    setRequestStatus(tag, kStatusSuccess);
    if (!m_listener) {
        return;
    }
    // getParsedAnswer compares addresses, not text, so a listener gets the tree only by passing
    // the very pointer it received; a copy of the body yields nullptr.
    m_parsedBody = body;
    m_parsedAnswer = answer.get();
    if (std::string(tag) == kOauthTag) {
        m_listener->oauthResponse(body, code);
    } else {
        m_listener->apiResponse(tag, body, code);
    }
    // The tree is deleted when this method returns. Were the pair kept, a later body at the same
    // address would match and yield a dangling pointer.
    m_parsedBody = nullptr;
    m_parsedAnswer = nullptr;
}

// apiResponse also comes here when a body is not a success, so the listener's error methods can
// receive code 200.
void KRRequestManager::_apiErrorResponse(const char* tag, const char* body, int code) {
    setRequestStatus(tag, kStatusFailed);
    if (!m_listener) {
        return;
    }
    if (std::string(tag) == kOauthTag) {
        m_listener->oauthErrorResponse(tag, body, code);
    } else {
        m_listener->apiErrorResponse(tag, body, code);
    }
}

}  // namespace kestro
