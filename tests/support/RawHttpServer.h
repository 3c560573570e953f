// Test support: a loopback TCP server that records each request exactly as it arrived on the
// wire (header order, bytes of the body) and answers with scripted raw bytes, optionally in
// slow pieces or cut short. One connection at a time, each closed after its answer.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestro_test {

class RawHttpServer {
public:
    // One piece of the answer: wait `delayMs`, then send `bytes`.
    struct Piece {
        int delayMs;
        std::string bytes;
    };

    RawHttpServer() {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof(address);
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(m_listener, 16) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~RawHttpServer() {
        m_stopping = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        close(m_listener);
    }

    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    int port() const { return m_port; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    // The answer to every following request.
    void answer(std::vector<Piece> pieces) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pieces = std::move(pieces);
    }
    // A complete answer with the status line and body given.
    void answer(const std::string& status, const std::string& body) {
        answer({{0, "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\nConnection: close\r\n\r\n" + body}});
    }

    // Requests received so far, each as raw bytes (request line, headers, blank line, body).
    std::vector<std::string> requests() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    void serve() {
        while (!m_stopping) {
            pollfd entry{m_listener, POLLIN, 0};
            if (poll(&entry, 1, 20) <= 0) {
                continue;
            }
            int connection = accept(m_listener, nullptr, nullptr);
            if (connection < 0) {
                continue;
            }
            std::string request = readRequest(connection);
            std::vector<Piece> pieces;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(request);
                pieces = m_pieces;
            }
            for (const Piece& piece : pieces) {
                auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(piece.delayMs);
                while (!m_stopping && std::chrono::steady_clock::now() < until) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                if (m_stopping ||
                    send(connection, piece.bytes.data(), piece.bytes.size(), MSG_NOSIGNAL) < 0) {
                    break;
                }
            }
            close(connection);
        }
    }

    // Reads the headers and as many body bytes as Content-Length announces.
    static std::string readRequest(int connection) {
        std::string data;
        char buffer[4096];
        size_t wanted = std::string::npos;
        while (data.size() < wanted) {
            pollfd entry{connection, POLLIN, 0};
            if (poll(&entry, 1, 2000) <= 0) {
                break;
            }
            ssize_t got = recv(connection, buffer, sizeof(buffer), 0);
            if (got <= 0) {
                break;
            }
            data.append(buffer, static_cast<size_t>(got));
            size_t end = data.find("\r\n\r\n");
            if (end != std::string::npos && wanted == std::string::npos) {
                size_t length = 0;
                size_t at = data.find("Content-Length: ");
                if (at != std::string::npos && at < end) {
                    length = std::strtoul(data.c_str() + at + 16, nullptr, 10);
                }
                wanted = end + 4 + length;
            }
        }
        return data;
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::vector<Piece> m_pieces;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

}  // namespace kestro_test
