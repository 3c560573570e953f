#include "engine/net/HttpClient.h"

#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"

#include <curl/curl.h>

#include <cstring>
#include <map>

namespace engine {

namespace {

HttpClient* s_instance = nullptr;

// Answers beyond this are not plausible for the game and fail instead of exhausting memory.
const size_t kMaxResponseBytes = 64u * 1024u * 1024u;

}  // namespace

// One request on its way. Filled on the main thread, transferred on the worker, answered on
// the main thread again; the request itself (a Ref) is touched on the main thread only.
struct HttpClient::Transfer {
    HttpRequest* request = nullptr;
    Scheduler* scheduler = nullptr;
    std::string url;
    HttpRequest::Type type = HttpRequest::Type::Get;
    std::vector<char> body;
    curl_slist* headers = nullptr;
    int connectTimeout = 0;
    int readTimeout = 0;

    CURL* easy = nullptr;
    char error[CURL_ERROR_SIZE] = {0};
    std::vector<char> data;
    std::vector<std::string> responseHeaders;

    ~Transfer() {
        if (easy) {
            curl_easy_cleanup(easy);
        }
        curl_slist_free_all(headers);
    }
};

namespace {

size_t writeBody(char* bytes, size_t size, size_t count, void* user) {
    auto* data = static_cast<std::vector<char>*>(user);
    size_t length = size * count;
    if (data->size() + length > kMaxResponseBytes) {
        return 0;  // makes curl fail the transfer with CURLE_WRITE_ERROR
    }
    data->insert(data->end(), bytes, bytes + length);
    return length;
}

size_t writeHeader(char* bytes, size_t size, size_t count, void* user) {
    auto* headers = static_cast<std::vector<std::string>*>(user);
    size_t length = size * count;
    std::string line(bytes, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    if (!line.empty()) {
        headers->push_back(std::move(line));
    }
    return length;
}

}  // namespace

HttpClient* HttpClient::getInstance() {
    if (!s_instance) {
        s_instance = new HttpClient();
    }
    return s_instance;
}

void HttpClient::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

HttpClient::HttpClient() {
    [[maybe_unused]] static bool curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    m_multi = curl_multi_init();
    m_worker = std::thread([this] { runWorker(); });
}

HttpClient::~HttpClient() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    curl_multi_wakeup(static_cast<CURLM*>(m_multi));
    m_worker.join();
    m_abandoned.insert(m_abandoned.end(), m_waiting.begin(), m_waiting.end());
    for (const std::shared_ptr<Transfer>& transfer : m_abandoned) {
        transfer->request->release();
    }
    m_abandoned.clear();
    m_waiting.clear();
    curl_multi_cleanup(static_cast<CURLM*>(m_multi));
}

void HttpClient::send(HttpRequest* request) {
    if (!request) {
        return;
    }
    auto transfer = std::make_shared<Transfer>();
    request->retain();
    transfer->request = request;
    transfer->scheduler = Director::getInstance()->getScheduler();
    transfer->url = request->getUrl();
    transfer->type = request->getRequestType();
    transfer->body = request->getRequestData();
    bool hasExpect = false;
    for (const std::string& line : request->getHeaders()) {
        // libcurl drops a header whose value is empty ("Name:"), unless it is written "Name;".
        size_t colon = line.find(':');
        bool emptyValue =
            colon != std::string::npos && line.find_first_not_of(" \t", colon + 1) == std::string::npos;
        std::string wire = emptyValue ? line.substr(0, colon) + ";" : line;
        transfer->headers = curl_slist_append(transfer->headers, wire.c_str());
        hasExpect = hasExpect || strncasecmp(line.c_str(), "Expect:", 7) == 0;
    }
    // No "Expect: 100-continue" round trip before a body.
    if (!hasExpect) {
        transfer->headers = curl_slist_append(transfer->headers, "Expect:");
    }
    transfer->connectTimeout = m_connectTimeout;
    transfer->readTimeout = m_readTimeout;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_waiting.push_back(std::move(transfer));
    }
    curl_multi_wakeup(static_cast<CURLM*>(m_multi));
}

void HttpClient::runWorker() {
    CURLM* multi = static_cast<CURLM*>(m_multi);
    // Transfers in the multi handle, by easy handle; owned here until answered.
    std::map<CURL*, std::shared_ptr<Transfer>> running;
    while (true) {
        std::deque<std::shared_ptr<Transfer>> arrived;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping) {
                break;
            }
            arrived.swap(m_waiting);
        }
        for (std::shared_ptr<Transfer>& transfer : arrived) {
            CURL* easy = curl_easy_init();
            transfer->easy = easy;
            curl_easy_setopt(easy, CURLOPT_URL, transfer->url.c_str());
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(transfer->connectTimeout));
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(transfer->readTimeout));
            curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeBody);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer->data);
            curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, writeHeader);
            curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer->responseHeaders);
            curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
            switch (transfer->type) {
                case HttpRequest::Type::Get:
                    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
                    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
                    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
                    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
                    break;
                case HttpRequest::Type::Post:
                case HttpRequest::Type::Put:
                case HttpRequest::Type::Delete:
                    // POSTFIELDS with an explicit size: the bytes as given, "Content-Length: 0"
                    // for an empty body.
                    curl_easy_setopt(easy, CURLOPT_POST, 1L);
                    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                                     static_cast<curl_off_t>(transfer->body.size()));
                    curl_easy_setopt(easy, CURLOPT_POSTFIELDS,
                                     transfer->body.empty() ? "" : transfer->body.data());
                    if (transfer->type == HttpRequest::Type::Put) {
                        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
                    } else if (transfer->type == HttpRequest::Type::Delete) {
                        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
                    }
                    break;
            }
            curl_multi_add_handle(multi, easy);
            running[easy] = std::move(transfer);
        }

        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            CURL* easy = message->easy_handle;
            CURLcode result = message->data.result;
            curl_multi_remove_handle(multi, easy);
            auto found = running.find(easy);
            if (found == running.end()) {
                continue;
            }
            std::shared_ptr<Transfer> transfer = std::move(found->second);
            running.erase(found);

            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            int code = result == CURLE_OK ? static_cast<int>(status) : HttpResponse::kNoAnswer;
            std::string error;
            if (result != CURLE_OK) {
                error = transfer->error[0] ? transfer->error : curl_easy_strerror(result);
            }
            transfer->scheduler->performFunctionInMainThread([transfer, code, error]() mutable {
                HttpResponse* response = new HttpResponse(transfer->request);
                response->setResponseCode(code);
                response->setSucceed(code >= 200 && code < 300);
                response->setResponseData(std::move(transfer->data));
                response->setResponseHeaders(std::move(transfer->responseHeaders));
                response->setErrorBuffer(std::move(error));
                HttpRequest::ResponseCallback callback = transfer->request->getResponseCallback();
                if (callback) {
                    callback(s_instance, response);
                }
                response->release();
                transfer->request->release();
            });
        }
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& [easy, transfer] : running) {
        curl_multi_remove_handle(multi, easy);
        m_abandoned.push_back(std::move(transfer));
    }
}

}  // namespace engine
