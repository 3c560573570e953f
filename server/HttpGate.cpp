/*
 * Accepts connections and holds each one until a whole request head has arrived, then hands the
 * socket to the admit callback; malformed, oversized and late heads get a short error answer and
 * are closed here. A single thread runs the epoll loop that accepts, examines and expires sockets.
 * m_waiting lists the sockets the gate still owns; that thread works on it without a lock, and
 * stop touches it only after joining the thread. listen must succeed before start, which creates
 * the descriptors that stop later uses and closes.
 */
#include "server/HttpGate_internal.h"

#include "engine/base/Log.h"
#include "server/RefusalLog.h"
#include "server/RequestHead_internal.h"

#include <fcntl.h>
#include <netdb.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace server {

namespace {

// How often the waiting connections are looked over for their deadline.
const std::chrono::milliseconds kSweepInterval(100);

const char* statusText(int status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 408:
            return "Request Timeout";
        case 431:
            return "Request Header Fields Too Large";
        default:
            return "Error";
    }
}

}  // namespace

HttpGate::HttpGate(Settings settings, Admit admit, AdmittedCount admitted)
    : m_settings(std::move(settings)), m_admit(std::move(admit)), m_admitted(std::move(admitted)) {}

HttpGate::~HttpGate() {
    stop();
    if (m_listener >= 0) {
        close(m_listener);
    }
}

bool HttpGate::listen(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    // With an empty host the node is null, and AI_PASSIVE then makes the result the wildcard
    // address. Only the first address found is tried.
    int resolved = getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found);
    if (resolved != 0 || !found) {
        engine::logError("kestro-server", "%s: cannot listen on %s:%d: %s", m_settings.name.c_str(),
                         host.c_str(), port, gai_strerror(resolved));
        return false;
    }
    int listener = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int reuse = 1;
    bool listening = listener >= 0 &&
                     setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse)) == 0 &&
                     bind(listener, found->ai_addr, found->ai_addrlen) == 0 && ::listen(listener, 1024) == 0;
    freeaddrinfo(found);
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof(bound);
    // For port 0 the system picks one, so the real port is read back from the bound socket. Both
    // address families store it in network byte order.
    if (listening && getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &boundLength) == 0) {
        m_port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                             : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    } else {
        listening = false;
    }
    if (!listening) {
        engine::logError("kestro-server", "%s: cannot listen on %s:%d: %s", m_settings.name.c_str(),
                         host.c_str(), port, std::strerror(errno));
        if (listener >= 0) {
            close(listener);
        }
        return false;
    }
    m_listener = listener;
    return true;
}

void HttpGate::start() {
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event listenEvent{};
    listenEvent.events = EPOLLIN;
    listenEvent.data.fd = m_listener;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listener, &listenEvent);
    epoll_event wakeEvent{};
    wakeEvent.events = EPOLLIN;
    wakeEvent.data.fd = m_wake;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &wakeEvent);
    // Started last, because the loop uses m_epoll and m_wake as soon as it runs.
    m_thread = std::thread([this] { serve(); });
}

void HttpGate::stop() {
    std::lock_guard<std::mutex> lock(m_stopMutex);
    // True before start and again after an earlier stop, so repeated calls, the destructor's
    // included, do nothing more.
    if (!m_thread.joinable()) {
        return;
    }
    m_stopping = true;
    uint64_t one = 1;
    if (write(m_wake, &one, sizeof(one)) < 0) {
        engine::logError("kestro-server", "%s: cannot wake the accepting thread", m_settings.name.c_str());
    }
    m_thread.join();
    // Sockets given to m_admit have already left m_waiting, so only those still undecided are
    // closed here.
    for (const auto& entry : m_waiting) {
        close(entry.first);
    }
    m_waiting.clear();
    close(m_listener);
    m_listener = -1;
    close(m_epoll);
    close(m_wake);
}

void HttpGate::serve() {
    // A spare descriptor: when the process runs out of them, closing this one lets the next
    // connection be accepted and closed at once instead of waking the loop forever.
    int spare = open("/dev/null", O_RDONLY | O_CLOEXEC);
    Clock::time_point lastSweep = Clock::now();
    epoll_event events[64];
    while (!m_stopping) {
        // With nobody waiting no deadline can pass, so waking once a second is enough; otherwise
        // the loop wakes at least every 100 ms to find expired sockets.
        int timeout = m_waiting.empty() ? 1000 : static_cast<int>(kSweepInterval.count());
        int count = epoll_wait(m_epoll, events, 64, timeout);
        for (int i = 0; i < count; ++i) {
            int fd = events[i].data.fd;
            // This event has no work of its own: it ends epoll_wait so that the loop condition is
            // tested again.
            if (fd == m_wake) {
                continue;
            }
            if (fd == m_listener) {
                if (!acceptAll()) {
                    close(spare);
                    int extra = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                    if (extra >= 0) {
                        close(extra);
                    }
                    spare = open("/dev/null", O_RDONLY | O_CLOEXEC);
                    refusalLog().refused("%s: out of file descriptors, a connection was closed",
                                         m_settings.name.c_str());
                }
                continue;
            }
            // examine looks its socket up with m_waiting[socket], which would create an empty
            // entry for one that is not there.
            if (m_waiting.count(fd) == 0) {
                continue;
            }
            examine(fd);
            // examine may have admitted or closed the socket. Once it is out of m_waiting its
            // number may belong to another owner, so it must not be closed here.
            if (m_waiting.count(fd) != 0 && (events[i].events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR))) {
                // The client stopped sending before its head was whole.
                drop(fd);
            }
        }
        Clock::time_point now = Clock::now();
        // Measured by the clock and not by an epoll timeout, so steady traffic cannot put the
        // sweep off.
        if (now - lastSweep >= kSweepInterval) {
            closeExpired(now);
            refusalLog().flush();
            lastSweep = now;
        }
    }
    if (spare >= 0) {
        close(spare);
    }
}

// Accepts until the listener has nothing left. Returns false only when the process or the system
// is out of descriptors; other errors, such as EAGAIN on an empty queue, end the round normally.
bool HttpGate::acceptAll() {
    for (;;) {
        Waiting waiting{};
        waiting.peerLength = sizeof(waiting.peer);
        int fd = accept4(m_listener, reinterpret_cast<sockaddr*>(&waiting.peer), &waiting.peerLength,
                         SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            return errno != EMFILE && errno != ENFILE;
        }
        // Waiting and admitted connections share one limit: at a limit of 100, with 60 admitted
        // and 40 waiting, the next one is closed without an answer.
        if (m_waiting.size() + m_admitted() >= m_settings.maxConnections) {
            close(fd);
            refusalLog().refused("%s: %zu connections open, a new one was closed", m_settings.name.c_str(),
                                 m_settings.maxConnections);
            continue;
        }
        waiting.accepted = Clock::now();
        epoll_event event{};
        // Edge-triggered: the head stays on the socket until admitted, so a level-triggered
        // registration would report it readable without end; each new arrival is one event.
        event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
        event.data.fd = fd;
        if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event) != 0) {
            close(fd);
            continue;
        }
        m_waiting.emplace(fd, waiting);
    }
}

void HttpGate::examine(int socket) {
    std::vector<char>& buffer = m_peekBuffer;
    // The extra byte lets a head that runs past the limit be told from one that just fills it.
    buffer.resize(m_settings.maxHead + 1);
    // MSG_PEEK leaves the bytes on the socket, so each event sees the head from its start again,
    // and whoever is handed the socket can read the whole request.
    ssize_t got = recv(socket, buffer.data(), buffer.size(), MSG_PEEK | MSG_DONTWAIT);
    // Zero means the client closed its side. The excluded errors only mean that there is nothing
    // to read right now, so the socket goes on waiting.
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        drop(socket);
        return;
    }
    if (got < 0) {
        return;
    }
    HeadCheck check = checkRequestHead(std::string_view(buffer.data(), static_cast<size_t>(got)),
                                       m_settings.maxHead, m_settings.maxHeaderLines);
    switch (check.verdict) {
        case HeadCheck::Verdict::Incomplete:
            return;
        case HeadCheck::Verdict::Malformed:
            refuse(socket, 400, check.reason);
            return;
        case HeadCheck::Verdict::TooLarge:
            refuse(socket, 431, check.reason);
            return;
        case HeadCheck::Verdict::Complete:
            break;
    }
    // The entry is copied because the erase destroys it. The socket leaves epoll and m_waiting
    // before the handover, since from then on the gate must neither get events for it nor close
    // it.
    Waiting waiting = m_waiting[socket];
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, socket, nullptr);
    m_waiting.erase(socket);
    m_admit(socket, waiting.peer, waiting.peerLength, waiting.accepted);
}

void HttpGate::refuse(int socket, int status, const char* reason) {
    refusalLog().refused("%s: refused a request (%d): %s", m_settings.name.c_str(), status, reason);
    std::string text = std::string(statusText(status)) + "\n";
    std::string answer =
        "HTTP/1.1 " + std::to_string(status) + " " + statusText(status) +
        "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(text.size()) +
        "\r\nConnection: close\r\n\r\n" + text;
    // The answer is far smaller than a socket's send buffer; what the client sent is read off
    // first, so that closing does not reset the connection before the client reads the answer.
    char scratch[4096];
    // At most 64 KiB, sixteen full reads, is taken, so a client that keeps sending cannot hold up
    // the one thread that serves all waiting sockets.
    for (size_t drained = 0; drained < 64 * 1024;) {
        ssize_t got = recv(socket, scratch, sizeof(scratch), MSG_DONTWAIT);
        if (got <= 0) {
            break;
        }
        drained += static_cast<size_t>(got);
    }
    // Whether it is sent or not, the connection is closed.
    [[maybe_unused]] ssize_t sent = send(socket, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    shutdown(socket, SHUT_WR);
    drop(socket);
}

// The entry goes before the close, because the system may give the same number to the next
// accepted connection.
void HttpGate::drop(int socket) {
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, socket, nullptr);
    m_waiting.erase(socket);
    close(socket);
}

void HttpGate::closeExpired(Clock::time_point now) {
    // Collected first, because refuse erases from m_waiting and would invalidate the iterator of a
    // loop still running over it.
    std::vector<int> expired;
    for (const auto& entry : m_waiting) {
        // Counted from the accept and not from the last byte, so sending the head slowly does not
        // extend the deadline.
        if (now - entry.second.accepted >= m_settings.headDeadline) {
            expired.push_back(entry.first);
        }
    }
    for (int socket : expired) {
        refuse(socket, 408, "the request head did not arrive in time");
    }
}

}  // namespace server
