#include "engine/net/HttpClient.h"

#include "engine/base/RefPtr.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/select.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>

namespace engine {

namespace {

HttpClient* s_instance = nullptr;

// Answers beyond this are not plausible for the game and fail instead of exhausting memory.
const size_t kMaxResponseBytes = 64u * 1024u * 1024u;
// Easy handles kept for reuse; more than the game ever has in flight at once.
const size_t kIdleHandles = 8;
// The worker's longest wait when curl names no time-out of its own (milliseconds).
const long kLongestWaitMs = 1000;
// While the main thread has stepped within this span it makes the progress itself, and the
// worker keeps out of its way (nanoseconds).
const int64_t kMainActiveNs = 2'000'000;
// Before every completion of the frame's step, the same priority as the functions handed to the
// main thread (which run before any update).
const int kStepPriority = INT_MIN;

// What the header callback collects.
struct ResponseHead {
    std::vector<std::string> lines;
    // A status line has come and the blank line ending its header block has not (yet).
    bool blockOpen = false;
};

// The watch on a transfer that stops moving: the bytes sent and received so far and when they
// last changed. Written by whichever thread performs, under the client's lock.
struct Progress {
    curl_off_t sent = 0;
    curl_off_t received = 0;
    std::chrono::steady_clock::time_point lastMoved;
    std::chrono::seconds limit{60};
};

}  // namespace

// One request on its way. Made on the main thread in send(); while in m_running it is touched
// only with the client's lock held (curl writes into it from whichever thread performs); after
// it was harvested, only on the main thread. The request (a Ref) is touched on the main thread
// only.
struct HttpClient::Transfer {
    RefPtr<HttpRequest> request;
    std::vector<char> body;
    curl_slist* headers = nullptr;
    CURL* easy = nullptr;
    char error[CURL_ERROR_SIZE] = {0};
    std::vector<char> data;
    ResponseHead head;
    Progress progress;
    CURLcode result = CURLE_OK;
    long status = 0;

    ~Transfer() { curl_slist_free_all(headers); }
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

// Fails a transfer that has sent and received nothing for its limit (curl's own low-speed
// check averages over several seconds and keeps counting the bytes of the request).
int watchProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
    auto* progress = static_cast<Progress*>(user);
    const auto now = std::chrono::steady_clock::now();
    if (received != progress->received || sent != progress->sent) {
        progress->received = received;
        progress->sent = sent;
        progress->lastMoved = now;
        return 0;
    }
    return now - progress->lastMoved > progress->limit ? 1 : 0;
}

size_t writeHeader(char* bytes, size_t size, size_t count, void* user) {
    auto* head = static_cast<ResponseHead*>(user);
    size_t length = size * count;
    std::string line(bytes, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    if (line.empty()) {
        head->blockOpen = false;
        return length;
    }
    if (strncasecmp(line.c_str(), "HTTP/", 5) == 0) {
        head->blockOpen = true;
    }
    head->lines.push_back(std::move(line));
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
    if (pipe(m_wake) == 0) {
        fcntl(m_wake[0], F_SETFL, O_NONBLOCK);
        fcntl(m_wake[1], F_SETFL, O_NONBLOCK);
    }
    m_worker = std::thread([this] { runWorker(); });
}

HttpClient::~HttpClient() {
    m_stopping = true;
    wakeWorker();
    m_worker.join();
    CURLM* multi = static_cast<CURLM*>(m_multi);
    for (auto& [easy, transfer] : m_running) {
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(transfer->easy);
    }
    m_running.clear();
    for (std::unique_ptr<Transfer>& transfer : m_done) {
        curl_easy_cleanup(transfer->easy);
    }
    m_done.clear();
    for (void* easy : m_idleHandles) {
        curl_easy_cleanup(static_cast<CURL*>(easy));
    }
    m_idleHandles.clear();
    if (m_scheduler && Director::getInstanceIfExists() &&
        Director::getInstanceIfExists()->getScheduler() == m_scheduler) {
        m_scheduler->unscheduleUpdate(this);
    }
    curl_multi_cleanup(multi);
    close(m_wake[0]);
    close(m_wake[1]);
}

void* HttpClient::takeEasyHandle() {
    if (m_idleHandles.empty()) {
        return curl_easy_init();
    }
    void* easy = m_idleHandles.back();
    m_idleHandles.pop_back();
    curl_easy_reset(static_cast<CURL*>(easy));
    return easy;
}

void HttpClient::recycleEasyHandle(void* easy) {
    if (m_idleHandles.size() < kIdleHandles) {
        m_idleHandles.push_back(easy);
    } else {
        curl_easy_cleanup(static_cast<CURL*>(easy));
    }
}

void HttpClient::send(HttpRequest* request) {
    if (!request) {
        return;
    }
    auto transfer = std::make_unique<Transfer>();
    CURL* easy = static_cast<CURL*>(takeEasyHandle());
    if (!easy) {
        return;
    }
    transfer->request.reset(request);
    transfer->easy = easy;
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
    curl_easy_setopt(easy, CURLOPT_URL, request->getUrl().c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_connectTimeout));
    transfer->progress.limit = std::chrono::seconds(m_readTimeout);
    transfer->progress.lastMoved = std::chrono::steady_clock::now();
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, watchProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer->progress);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer->data);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, writeHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer->head);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    switch (request->getRequestType()) {
        case HttpRequest::Type::Get:
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
            curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
            curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
            break;
        case HttpRequest::Type::Post:
        case HttpRequest::Type::Put:
        case HttpRequest::Type::Delete:
            // POSTFIELDS with an explicit size: the bytes as given, "Content-Length: 0" for an
            // empty body.
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(transfer->body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->body.empty() ? "" : transfer->body.data());
            if (request->getRequestType() == HttpRequest::Type::Put) {
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
            } else if (request->getRequestType() == HttpRequest::Type::Delete) {
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
            }
            break;
    }

    Scheduler* scheduler = Director::getInstance()->getScheduler();
    if (scheduler != m_scheduler || !scheduler->isUpdateScheduled(this)) {
        m_scheduler = scheduler;
        scheduler->scheduleUpdate(this, kStepPriority, [this](float) { step(); });
    }
    ++m_open;
    m_lastMainStep = nowNs();
    {
        // Written out now (connection reuse permitting); a completion found here waits for the
        // next frame like every other, so no callback runs inside send().
        std::lock_guard<std::mutex> lock(m_mutex);
        CURLM* multi = static_cast<CURLM*>(m_multi);
        curl_multi_add_handle(multi, easy);
        m_running[easy] = std::move(transfer);
        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        harvestLocked();
    }
    // A worker waiting on the sockets it knew must add this one; one that only waits for the
    // frames to stop looks at the sockets afresh before long (a wake-up costs the caller a
    // system call and a thread switch).
    if (m_workerWaiting) {
        wakeWorker();
    }
}

void HttpClient::harvestLocked() {
    CURLM* multi = static_cast<CURLM*>(m_multi);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        CURL* easy = message->easy_handle;
        CURLcode result = message->data.result;
        curl_multi_remove_handle(multi, easy);
        auto found = m_running.find(easy);
        if (found == m_running.end()) {
            continue;
        }
        std::unique_ptr<Transfer> transfer = std::move(found->second);
        m_running.erase(found);
        transfer->result = result;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &transfer->status);
        m_done.push_back(std::move(transfer));
    }
}

int64_t HttpClient::nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void HttpClient::step() {
    m_lastMainStep = nowNs();
    std::deque<std::unique_ptr<Transfer>> finished;
    {
        // When the worker holds the lock it is making progress itself; this frame then only
        // delivers on the next attempt.
        std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
        if (lock.owns_lock()) {
            int stillRunning = 0;
            curl_multi_perform(static_cast<CURLM*>(m_multi), &stillRunning);
            harvestLocked();
            finished.swap(m_done);
        }
    }
    for (std::unique_ptr<Transfer>& transfer : finished) {
        deliver(std::move(transfer));
    }
    if (m_open == 0 && m_scheduler) {
        m_scheduler->unscheduleUpdate(this);
        m_scheduler = nullptr;
    }
}

void HttpClient::deliver(std::unique_ptr<Transfer> transfer) {
    --m_open;
    // A close before the header block ended leaves curl content with what it has: that is no
    // answer, whatever the status line said.
    const bool complete = transfer->result == CURLE_OK && !transfer->head.blockOpen;
    int code = complete ? static_cast<int>(transfer->status) : HttpResponse::kNoAnswer;
    std::string error;
    if (transfer->result != CURLE_OK) {
        error = transfer->error[0] ? transfer->error : curl_easy_strerror(transfer->result);
    } else if (!complete) {
        error = "the answer ended inside its header block";
    }
    recycleEasyHandle(transfer->easy);
    transfer->easy = nullptr;
    auto response = RefPtr<HttpResponse>::adopt(new HttpResponse(transfer->request.get()));
    response->setResponseCode(code);
    response->setSucceed(code >= 200 && code < 300);
    response->setResponseData(std::move(transfer->data));
    response->setResponseHeaders(std::move(transfer->head.lines));
    response->setErrorBuffer(std::move(error));
    HttpRequest::ResponseCallback callback = transfer->request->getResponseCallback();
    if (callback) {
        callback(s_instance, response.get());
    }
}

void HttpClient::wakeWorker() {
    const char byte = 1;
    // A full pipe already holds a wake-up.
    ssize_t written = write(m_wake[1], &byte, 1);
    static_cast<void>(written);
}

void HttpClient::runWorker() {
    CURLM* multi = static_cast<CURLM*>(m_multi);
    std::vector<pollfd> waits;
    char drain[64];
    // Frames coming quickly read the sockets themselves: while they do, the worker only waits for
    // them to stop coming, without touching the lock (which would make the main thread skip a
    // step) or the sockets.
    auto mainIsActive = [this] { return nowNs() - m_lastMainStep < kMainActiveNs; };
    while (!m_stopping) {
        const int64_t sinceStep = nowNs() - m_lastMainStep;
        if (sinceStep < kMainActiveNs) {
            pollfd wake{m_wake[0], POLLIN, 0};
            poll(&wake, 1, static_cast<int>((kMainActiveNs - sinceStep) / 1'000'000 + 1));
            while (read(m_wake[0], drain, sizeof(drain)) > 0) {
            }
            continue;
        }
        fd_set readable;
        fd_set writable;
        fd_set failed;
        FD_ZERO(&readable);
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        int highest = -1;
        long timeout = -1;
        bool open = false;
        // Set before the sockets are taken, so that send() either adds its transfer before this
        // look or sees the flag and wakes the wait.
        m_workerWaiting = true;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            open = !m_running.empty();
            if (open) {
                curl_multi_fdset(multi, &readable, &writable, &failed, &highest);
                curl_multi_timeout(multi, &timeout);
            }
        }
        waits.clear();
        waits.push_back({m_wake[0], POLLIN, 0});
        for (int fd = 0; fd <= highest; ++fd) {
            short events = 0;
            if (FD_ISSET(fd, &readable)) {
                events |= POLLIN;
            }
            if (FD_ISSET(fd, &writable)) {
                events |= POLLOUT;
            }
            if (FD_ISSET(fd, &failed)) {
                events |= POLLPRI;
            }
            if (events) {
                waits.push_back({fd, events, 0});
            }
        }
        int waitMs = -1;  // nothing open: until send() or the destructor wakes the worker
        if (open) {
            // Without sockets of its own (a name being resolved) curl asks to look again soon.
            long longest = highest < 0 ? 100 : kLongestWaitMs;
            waitMs = static_cast<int>(timeout < 0 || timeout > longest ? longest : timeout);
        }
        poll(waits.data(), waits.size(), waitMs);
        m_workerWaiting = false;
        while (read(m_wake[0], drain, sizeof(drain)) > 0) {
        }
        if (m_stopping) {
            break;
        }
        if (!open || mainIsActive()) {
            continue;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_running.empty()) {
            int stillRunning = 0;
            curl_multi_perform(multi, &stillRunning);
            harvestLocked();
        }
    }
}

}  // namespace engine
