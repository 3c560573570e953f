/*
 * Runs the server program as a child process and learns its address from the line it prints.
 * start() forks with a pipe as the child's standard output and reads until the first line ends;
 * the destructor stops and reaps the child, also after a start() that failed past the fork.
 */
#include "ReferenceServer.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace storyread {

namespace {

// The server announces itself with "kestro-server: listening on http://127.0.0.1:PORT".
constexpr const char* kAnnouncement = "listening on ";

// If the link cannot be read, `self` is empty and the result is plain "kestro-server", taken from
// the working directory.
std::string serverBinary() {
    std::error_code ignored;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ignored);
    return (self.parent_path() / "kestro-server").string();
}

}  // namespace

ReferenceServer::~ReferenceServer() {
    // Also guards kill(), for which -1 would mean every process it may signal.
    if (m_pid <= 0) {
        return;
    }
    kill(m_pid, SIGTERM);
    // Up to 300 waits of 10 ms, about three seconds, for an orderly end before SIGKILL.
    for (int i = 0; i < 300; ++i) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
}

bool ReferenceServer::start(const std::string& database, std::string* error) {
    const std::string binary = serverBinary();
    int out[2];
    if (pipe(out) != 0) {
        *error = "no pipe for the server";
        return false;
    }
    std::vector<std::string> words = {binary, "--port", "0", "--db", database};
    std::vector<char*> argv;
    // argv points into `words`, which must stay unchanged until execv().
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // the server goes with the reader
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    // With the parent's copy of the write end closed, read() returns 0 when the child dies,
    // instead of the loop waiting out the ten seconds.
    close(out[1]);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd entry{out[0], POLLIN, 0};
        if (poll(&entry, 1, 100) > 0) {
            char buffer[256];
            const ssize_t got = read(out[0], buffer, sizeof(buffer));
            if (got <= 0) {
                break;
            }
            text.append(buffer, static_cast<size_t>(got));
        }
    }
    close(out[0]);
    const size_t at = text.find(kAnnouncement);
    if (m_pid < 0 || at == std::string::npos) {
        *error = "the reference server " + binary + " did not start";
        return false;
    }
    const size_t end = text.find('\n', at);
    m_url = text.substr(at + std::char_traits<char>::length(kAnnouncement),
                        end - at - std::char_traits<char>::length(kAnnouncement));
    return true;
}

}  // namespace storyread
