// The accepting side of HttpServer: the listening socket, and every new connection until its
// request head has arrived whole and clean. The head is read with MSG_PEEK, so it stays on the
// socket for the HTTP library, which takes the connection from there. The gate's one thread
// sleeps in epoll; a waiting connection costs a socket and a table entry, nothing more.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace server {

class HttpGate {
public:
    using Clock = std::chrono::steady_clock;

    struct Settings {
        std::string name;  // for the log
        size_t maxHead = 0;
        size_t maxHeaderLines = 0;
        size_t maxConnections = 0;
        std::chrono::milliseconds headDeadline{0};
    };

    // A connection whose head passed, handed over with its peer's address and the moment it was
    // accepted. The callee owns the socket from then on, even when it fails.
    using Admit = std::function<void(int socket, const sockaddr_storage& peer, socklen_t peerLength,
                                     Clock::time_point accepted)>;
    // How many admitted connections are still open (they count towards maxConnections).
    using AdmittedCount = std::function<size_t()>;

    HttpGate(Settings settings, Admit admit, AdmittedCount admitted);
    ~HttpGate();
    HttpGate(const HttpGate&) = delete;
    HttpGate& operator=(const HttpGate&) = delete;

    // Binds and listens on `host`:`port` (0 picks a free port). False, with one line in the log,
    // when it cannot.
    bool listen(const std::string& host, int port);
    int port() const { return m_port; }
    // Starts the gate's thread.
    void start();
    // Closes the listener and every connection still waiting, and ends the thread. Thread-safe;
    // safe to call twice.
    void stop();

private:
    struct Waiting {
        sockaddr_storage peer;
        socklen_t peerLength;
        Clock::time_point accepted;
    };

    void serve();
    // Accepts every connection waiting; false when the process is out of descriptors.
    bool acceptAll();
    // Looks at what has arrived on `socket`; admits, refuses or leaves it waiting.
    void examine(int socket);
    // Answers with a short error, then closes.
    void refuse(int socket, int status, const char* reason);
    void drop(int socket);
    void closeExpired(Clock::time_point now);

    Settings m_settings;
    Admit m_admit;
    AdmittedCount m_admitted;
    int m_listener = -1;
    int m_epoll = -1;
    int m_wake = -1;  // eventfd: stop() wakes the thread
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::mutex m_stopMutex;
    std::thread m_thread;
    // Touched by the gate's thread only.
    std::map<int, Waiting> m_waiting;
    std::vector<char> m_peekBuffer;
};

}  // namespace server
