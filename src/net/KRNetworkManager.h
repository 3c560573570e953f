// src/net: the game's server communication. KRNetworkManager builds every HTTP request (headers
// and form fields, the engine's asynchronous HTTP client underneath) and downloads files;
// KROAuthObject signs requests with OAuth 1.0 HMAC-SHA1 through the platform's crypto plug-in;
// KRRequestManager sends signed request lists and keeps a status per tag; ApiManager is the
// catalogue of server operations over it, with the request items (ApiBase and its subclasses),
// the update handlers that feed src/data and the error policy's popups; DownloadManager keeps
// the banner of the main menu. Every callback runs on the engine's main thread. Depends on the
// engine's net, storage, render (downloaded images), actions and base, on src/data (the scratch
// arena, the data managers), src/framework (popups, the retry action) and src/platform (the
// plug-ins).
#pragma once

#include "engine/base/Ref.h"
#include "engine/net/HttpRequest.h"

#include <functional>
#include <map>
#include <string>

namespace engine {
class HttpClient;
class HttpResponse;
class Image;
}  // namespace engine

template <typename T>
class SingletonLifecycle;

namespace kestro {

// The transport: two parameter tables for the request being prepared (headers, and form
// fields stored percent-encoded), ordered by byte-wise comparison of their names, turned into
// an engine HTTP request by sendRequest. The tables are copied into the request when it is
// sent, so callers may empty and refill them for the next request at once; nothing else empties
// them. Singleton; main thread only.
class KRNetworkManager : public engine::Ref {
public:
    using ParamMap = std::map<std::string, std::string>;
    // (tag, body, HTTP status code). The body is NUL-terminated and valid only during the call;
    // it is never null (an empty answer is "").
    using ResponseCallback = std::function<void(const char*, const char*, int)>;

    static bool create();
    static void destroy();
    static KRNetworkManager* getInstance() { return s_pInstance; }

    void setHeaderParam(const char* name, const char* value);
    // Stores urlencode_rfc3986(value).
    void setPostParam(const char* name, const char* value);
    void releaseHeaderParam(const char* name);
    void releasePostParam(const char* name);
    void clearHeaderParams() { m_headerParams.clear(); }
    void clearPostParams() { m_postParams.clear(); }
    const ParamMap& getHeaderParams() const { return m_headerParams; }
    const ParamMap& getPostParams() const { return m_postParams; }

    // Sends the tables as header lines "Name:value" and the body "name=value&..." (both in
    // table order). Exactly HTTP 200 goes to `success`; every other code
    // (HttpResponse::kNoAnswer when no complete answer arrived) goes to `error` with whatever
    // body came. The body lives in scratch memory, released when the callback returns, either
    // way. Either callback may be empty.
    void sendRequest(const char* url, const char* tag, engine::HttpRequest::Type type,
                     ResponseCallback success, ResponseCallback error);

    // GETs `url` and, when the answer succeeded, stores its body as `fileName` in the writable
    // folder (replacing the file in one step), then calls `completion`. A failed answer writes
    // nothing and calls nothing; so does a file name that is empty, "." or "..", or holds a "/"
    // (the name may come from a server answer and must stay inside the folder).
    void downloadImage(const char* url, const char* fileName, std::function<void()> completion);

    // GETs `url` and decodes a successful answer into a new image, which `callback` receives
    // and then owns (delete it). A failed answer, or bytes that are not a picture, call nothing.
    void downloadImage(const char* url, std::function<void(engine::Image*)> callback);

    // Overridable hook; the transport itself never calls it.
    virtual void httpCallBackResponse(engine::HttpClient* client, engine::HttpResponse* response);

protected:
    ~KRNetworkManager() override;

private:
    friend class SingletonLifecycle<KRNetworkManager>;

    KRNetworkManager();
    bool _init();
    void _clear();
    void _finalize();
    void _destroy();

    static KRNetworkManager* s_pInstance;

    ParamMap m_headerParams;
    ParamMap m_postParams;
};

}  // namespace kestro
