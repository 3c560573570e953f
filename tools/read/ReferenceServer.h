#pragma once

#include <sys/types.h>
#include <string>

namespace storyread {

// The reference server (kestro-server, found beside the running program) as a child process on
// a free loopback port, stopped with the object. The reader talks to it when no server is named.
class ReferenceServer {
public:
    ReferenceServer() = default;
    ~ReferenceServer();
    ReferenceServer(const ReferenceServer&) = delete;
    ReferenceServer& operator=(const ReferenceServer&) = delete;

    // Starts the server with its database at `database` (created when missing). False, with the
    // reason, when it does not start or tell its port within ten seconds.
    bool start(const std::string& database, std::string* error);
    // "http://127.0.0.1:PORT".
    const std::string& url() const { return m_url; }

private:
    pid_t m_pid = -1;
    std::string m_url;
};

}  // namespace storyread
