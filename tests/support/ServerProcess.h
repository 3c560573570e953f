// Test support: the reference server (build/bin/kestro-server) as a child process on a free
// loopback port with a fresh database in its own temporary folder, stopped at scope exit.
#pragma once

#include "tests/support/BlockingHttp.h"
#include "tests/support/TempDirectory.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace kestro_test {

class ServerProcess {
public:
    // `control`: start with the loopback control endpoints enabled.
    explicit ServerProcess(bool control = true) {
        int out[2];
        if (pipe(out) != 0) {
            return;
        }
        std::string binary = std::string(KESTRO_BINARY_DIR) + "/bin/kestro-server";
        std::string database = m_dir.path() + "server.db";
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            if (control) {
                execl(binary.c_str(), binary.c_str(), "--port", "0", "--db", database.c_str(), "--control",
                      static_cast<char*>(nullptr));
            } else {
                execl(binary.c_str(), binary.c_str(), "--port", "0", "--db", database.c_str(),
                      static_cast<char*>(nullptr));
            }
            _exit(127);
        }
        close(out[1]);
        // The first line tells the port: "kestro-server: listening on http://127.0.0.1:PORT".
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd entry{out[0], POLLIN, 0};
            if (poll(&entry, 1, 100) > 0) {
                char buffer[256];
                ssize_t got = read(out[0], buffer, sizeof(buffer));
                if (got <= 0) {
                    break;
                }
                line.append(buffer, static_cast<size_t>(got));
            }
        }
        close(out[0]);
        size_t colon = line.rfind(':');
        if (line.find("listening on") != std::string::npos && colon != std::string::npos) {
            m_port = std::atoi(line.c_str() + colon + 1);
        }
    }

    ~ServerProcess() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            for (int i = 0; i < 300; ++i) {
                if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool running() const { return m_port > 0; }
    int port() const { return m_port; }
    pid_t pid() const { return m_pid; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    // Queues failures for the next answers (see server/FaultInjector_internal.h for the body).
    bool queueFault(const std::string& json) const {
        return httpPost(url("/control/fault"), json).code == 200;
    }
    bool setClockOffset(long seconds) const {
        return httpPost(url("/control/clock"), "{\"offset\":" + std::to_string(seconds) + "}").code == 200;
    }
    // {"faults":n,"devices":n,"nonces":n,"clock_offset":n}
    std::string state() const { return httpGet(url("/control/state")).body; }

private:
    TempDirectory m_dir;
    pid_t m_pid = -1;
    int m_port = 0;
};

}  // namespace kestro_test
