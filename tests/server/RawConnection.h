// Test support for the server tests: one plain TCP connection to a loopback port, for sending
// what an HTTP client would refuse to send (NULs, endless heads, chunked floods, silence) and
// for telling whether the server still holds the connection open.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kestro_test {

class RawConnection {
public:
    explicit RawConnection(int port) {
        m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (m_socket >= 0 && connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            close(m_socket);
            m_socket = -1;
        }
    }
    ~RawConnection() {
        if (m_socket >= 0) {
            close(m_socket);
        }
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return m_socket >= 0; }

    // False once the server has closed or reset the connection.
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t sent = ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<size_t>(sent));
        }
        return true;
    }

    // What arrives until the server closes the connection or `timeout` passes.
    std::string readAll(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::string out;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd entry{m_socket, POLLIN, 0};
            if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
                return out;
            }
            char buffer[65536];
            ssize_t got = recv(m_socket, buffer, sizeof(buffer), 0);
            if (got <= 0) {
                return out;
            }
            out.append(buffer, static_cast<size_t>(got));
        }
    }

    // True while the server has sent nothing and neither closed nor reset the connection.
    bool stillOpen() const {
        pollfd entry{m_socket, POLLIN | POLLRDHUP, 0};
        return m_socket >= 0 && poll(&entry, 1, 0) == 0;
    }

private:
    int m_socket = -1;
};

// The status code of a raw HTTP answer ("HTTP/1.1 413 ..."), 0 when there is none.
inline int statusOf(const std::string& answer) {
    if (answer.rfind("HTTP/1.", 0) != 0 || answer.size() < 12) {
        return 0;
    }
    return std::atoi(answer.c_str() + 9);
}

// A body as HTTP chunks of at most `chunk` bytes, with the last, empty chunk.
inline std::string chunked(const std::string& body, size_t chunk = 4096) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (size_t offset = 0; offset < body.size(); offset += chunk) {
        size_t length = std::min(chunk, body.size() - offset);
        std::string size;
        for (size_t rest = length; rest > 0; rest /= 16) {
            size.insert(size.begin(), kHex[rest % 16]);
        }
        out += size + "\r\n" + body.substr(offset, length) + "\r\n";
    }
    return out + "0\r\n\r\n";
}

}  // namespace kestro_test
