#pragma once

#include "engine/base/Ref.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

class HttpClient;
class HttpResponse;

// What to send: method, URL, header lines ("Name:value"), body bytes and a tag that comes back
// with the response. Reference counted; main thread only. The client keeps the request alive
// until its response has been delivered.
class HttpRequest : public Ref {
public:
    enum class Type { Get, Post, Put, Delete };
    // Runs on the main thread with the client (null when it was destroyed meanwhile) and the
    // response, which is valid for the call (retain it to keep it).
    using ResponseCallback = std::function<void(HttpClient*, HttpResponse*)>;

    // A new request with one reference owned by the caller.
    static HttpRequest* create();

    void setUrl(const std::string& url) { m_url = url; }
    const std::string& getUrl() const { return m_url; }
    void setRequestType(Type type) { m_type = type; }
    Type getRequestType() const { return m_type; }
    void setHeaders(const std::vector<std::string>& headers) { m_headers = headers; }
    const std::vector<std::string>& getHeaders() const { return m_headers; }
    // Copies `size` bytes (no terminating NUL is added or sent).
    void setRequestData(const char* data, size_t size) { m_data.assign(data, data + size); }
    const std::vector<char>& getRequestData() const { return m_data; }
    void setTag(const std::string& tag) { m_tag = tag; }
    const std::string& getTag() const { return m_tag; }
    void setResponseCallback(ResponseCallback callback) { m_callback = std::move(callback); }
    const ResponseCallback& getResponseCallback() const { return m_callback; }

private:
    HttpRequest() = default;

    std::string m_url;
    Type m_type = Type::Get;
    std::vector<std::string> m_headers;
    std::vector<char> m_data;
    std::string m_tag;
    ResponseCallback m_callback;
};

}  // namespace engine
