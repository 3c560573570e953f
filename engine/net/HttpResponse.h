#pragma once

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

#include <string>
#include <vector>

namespace engine {

class HttpRequest;

// The outcome of one request, made on the main thread when the transfer ended.
//
// getResponseCode() is the HTTP status code of a complete answer, or kNoAnswer when no complete
// answer arrived (no connection, time-out, connection closed mid-answer, answer too large): a
// cut answer never reports the status line it started with. isSucceed() is true for a complete
// answer with a 2xx code. Reference counted; main thread only.
class HttpResponse : public Ref {
public:
    static constexpr int kNoAnswer = -1;

    // Retains the request until the response is deleted.
    explicit HttpResponse(HttpRequest* request);

    HttpRequest* getHttpRequest() const { return m_request.get(); }
    bool isSucceed() const { return m_succeed; }
    int getResponseCode() const { return m_responseCode; }
    // The body bytes that arrived (also for failures: whatever came before the end).
    const std::vector<char>& getResponseData() const { return m_data; }
    // Header lines of the answer, as received.
    const std::vector<std::string>& getResponseHeaders() const { return m_headers; }
    // Why the transfer failed; empty for complete answers.
    const std::string& getErrorBuffer() const { return m_error; }

    void setSucceed(bool succeed) { m_succeed = succeed; }
    void setResponseCode(int code) { m_responseCode = code; }
    void setResponseData(std::vector<char> data) { m_data = std::move(data); }
    void setResponseHeaders(std::vector<std::string> headers) { m_headers = std::move(headers); }
    void setErrorBuffer(std::string error) { m_error = std::move(error); }

protected:
    ~HttpResponse() override;

private:
    RefPtr<HttpRequest> m_request;
    bool m_succeed = false;
    int m_responseCode = kNoAnswer;
    std::vector<char> m_data;
    std::vector<std::string> m_headers;
    std::string m_error;
};

}  // namespace engine
