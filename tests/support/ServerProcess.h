// Test support: the reference server (build/bin/kestro-server) as a child process on a free
// loopback port with a fresh database in its own temporary folder, stopped at scope exit.
#pragma once

#include "tests/support/BlockingHttp.h"
#include "tests/support/TempDirectory.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace kestro_test {

class ServerProcess {
public:
    // `control`: start with the loopback control endpoints enabled. `arguments` are passed on
    // (for example "--set", "KEY=VALUE" or "--banner-port", "0").
    explicit ServerProcess(bool control = true, const std::vector<std::string>& arguments = {}) {
        int out[2];
        if (pipe(out) != 0) {
            return;
        }
        std::string binary = std::string(KESTRO_BINARY_DIR) + "/bin/kestro-server";
        std::vector<std::string> words = {binary, "--port", "0", "--db", m_dir.path() + "server.db"};
        if (control) {
            words.push_back("--control");
        }
        bool banner = false;
        for (const std::string& argument : arguments) {
            banner = banner || argument == "--banner-port";
            words.push_back(argument);
        }
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            // A test that dies takes its server with it.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execv(binary.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        // The first line tells the port: "kestro-server: listening on http://127.0.0.1:PORT";
        // with a banner port the second one tells that: "kestro-server: banners on http://...".
        const size_t lines = banner ? 2 : 1;
        std::string text;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) < lines &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd entry{out[0], POLLIN, 0};
            if (poll(&entry, 1, 100) > 0) {
                char buffer[256];
                ssize_t got = read(out[0], buffer, sizeof(buffer));
                if (got <= 0) {
                    break;
                }
                text.append(buffer, static_cast<size_t>(got));
            }
        }
        close(out[0]);
        m_port = portAfter(text, "listening on");
        m_bannerPort = banner ? portAfter(text, "banners on") : 0;
        if (banner && m_bannerPort <= 0) {
            m_port = 0;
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
    pid_t pid() const { return m_pid; }
    int port() const { return m_port; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    int bannerPort() const { return m_bannerPort; }
    std::string bannerUrl(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_bannerPort) + path;
    }

    // Queues failures for the next answers (see server/FaultInjector_internal.h for the body).
    bool queueFault(const std::string& json) const {
        return httpPost(url("/control/fault"), json).code == 200;
    }
    bool setClockOffset(long seconds) const {
        return httpPost(url("/control/clock"), "{\"offset\":" + std::to_string(seconds) + "}").code == 200;
    }
    // {"faults":n,"devices":n,"nonces":n,"accounts":n,"receipts":n,"clock_offset":n}
    std::string state() const { return httpGet(url("/control/state")).body; }

private:
    // The port of the line holding `marker`; 0 when there is none.
    static int portAfter(const std::string& text, const char* marker) {
        size_t at = text.find(marker);
        if (at == std::string::npos) {
            return 0;
        }
        size_t end = text.find('\n', at);
        size_t colon = text.rfind(':', end);
        return colon == std::string::npos || colon < at ? 0 : std::atoi(text.c_str() + colon + 1);
    }

    TempDirectory m_dir;
    pid_t m_pid = -1;
    int m_port = 0;
    int m_bannerPort = 0;
};

}  // namespace kestro_test
