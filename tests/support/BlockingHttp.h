// Test support: plain blocking HTTP requests with libcurl, independent of the engine's client,
// for driving and checking servers directly.
#pragma once

#include <curl/curl.h>

#include <string>
#include <vector>

namespace kestro_test {

struct HttpResult {
    long code = 0;  // 0 when no complete answer arrived
    std::string body;
    std::string error;  // curl's reason when the transfer failed
};

inline size_t appendToString(char* bytes, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(bytes, size * count);
    return size * count;
}

// `headers` are "Name: value" lines. `method` "GET" or "POST".
inline HttpResult httpRequest(const std::string& method, const std::string& url, const std::string& body,
                              const std::vector<std::string>& headers = {}, long timeoutSeconds = 10) {
    HttpResult result;
    CURL* easy = curl_easy_init();
    curl_slist* list = nullptr;
    for (const std::string& line : headers) {
        list = curl_slist_append(list, line.c_str());
    }
    list = curl_slist_append(list, "Expect:");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, timeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendToString);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &result.body);
    if (method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
    }
    CURLcode code = curl_easy_perform(easy);
    if (code == CURLE_OK) {
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.code);
    } else {
        result.error = curl_easy_strerror(code);
    }
    curl_slist_free_all(list);
    curl_easy_cleanup(easy);
    return result;
}

inline HttpResult httpPost(const std::string& url, const std::string& body,
                           const std::vector<std::string>& headers = {}) {
    return httpRequest("POST", url, body, headers);
}

inline HttpResult httpGet(const std::string& url) {
    return httpRequest("GET", url, "");
}

}  // namespace kestro_test
