#pragma once

#include "data/SingletonLifecycle.h"
#include "engine/storage/Json.h"

#include <string>
#include <unordered_map>

namespace kestro {

class KROAuthObject;

// Signs and sends request lists and the authentication request, and keeps one status per tag:
// 0 never sent (a tag it has not seen reads 0), 1 in flight, 2 the last answer succeeded, 3 it
// failed. A tag in flight refuses new lists: apiRequest then sends nothing and returns false,
// and the answer of the list already on its way answers the callers (see ApiManager).
//
// Every answer comes back through the listener on the main thread. An HTTP 200 answer counts as
// a success when its body is a JSON object whose integer "status" is 0 or 1; a body that is not
// JSON, has no status or a greater one, and every other HTTP code (or no answer at all) is a
// failure. The tag's status is set before the listener hears of the answer.
//
// The OAuth object is not owned (ApiManager owns it). Singleton; main thread only.
class KRRequestManager {
public:
    static constexpr int kStatusNone = 0;
    static constexpr int kStatusRequesting = 1;
    static constexpr int kStatusSuccess = 2;
    static constexpr int kStatusFailed = 3;
    // The tag of the authentication request.
    static constexpr const char* kOauthTag = "oauth_request";
    // The tag of the login lists, which ask the server to check the application's version.
    static constexpr const char* kLoginTag = "REQUEST_LOGIN_TAG";

    // Receives the answers. Every operation does nothing unless overridden. Tag and body are C
    // strings valid during the call only (never null); the code is the HTTP status code, or
    // engine::HttpResponse::kNoAnswer when no complete answer arrived.
    class KRRequestListener {
    public:
        virtual void apiResponse(const char* tag, const char* body, int code);
        virtual void oauthResponse(const char* body, int code);
        virtual void apiErrorResponse(const char* tag, const char* body, int code);
        virtual void oauthErrorResponse(const char* tag, const char* body, int code);

    protected:
        ~KRRequestListener() = default;
    };

    static KRRequestManager* s_pInstance;

    // Creates the instance and the transport (nothing happens when it exists).
    static bool create();
    static void destroy();

    void setListener(KRRequestListener* listener) { m_listener = listener; }
    void setOauthObject(KROAuthObject* oauth) { m_oauth = oauth; }
    KROAuthObject* getOauthObject() const { return m_oauth; }

    int getRequstStatus(const std::string& tag) const;
    void setRequestStatus(const std::string& tag, int status);
    bool isOauthSuccess() const { return getRequstStatus(kOauthTag) == kStatusSuccess; }

    // Sends the authentication request to `url` with the device headers, signed with the
    // consumer credentials alone (the token pair is emptied first). Nothing happens while one
    // is in flight.
    void oauthRequest(const std::string& url);
    // Sends the list text as the form field "requestList", signed with the current token pair,
    // with "X-versionCheck" 1 or 0. Returns false, sending nothing, while the tag is in flight.
    bool apiRequest(const std::string& url, const std::string& tag, const std::string& listText,
                    bool versionCheck);

    // The transport's entries: every HTTP 200 answer, and every other answer.
    void apiResponse(const char* tag, const char* body, int code);
    void _apiErrorResponse(const char* tag, const char* body, int code);

    // The tree parsed from `body` while the listener's apiResponse or oauthResponse for it runs,
    // so that the listener need not parse the same text again; nullptr at any other time. The
    // tree stays owned here and is deleted when the call returns.
    engine::Json* getParsedAnswer(const char* body) const {
        return body == m_parsedBody ? m_parsedAnswer : nullptr;
    }

    KRRequestManager(const KRRequestManager&) = delete;
    KRRequestManager& operator=(const KRRequestManager&) = delete;

private:
    friend class SingletonLifecycle<KRRequestManager>;

    KRRequestManager();
    ~KRRequestManager();
    bool _init();
    void _clear();
    void _finalize();
    void _destroy();
    void send(const std::string& url, const std::string& tag);

    KRRequestListener* m_listener;
    KROAuthObject* m_oauth;
    std::unordered_map<std::string, int> m_status;
    const char* m_parsedBody;
    engine::Json* m_parsedAnswer;
};

}  // namespace kestro
