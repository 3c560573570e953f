// The banner host: a listener of its own standing for the separate banner server
// of the game. It answers the banner query ("/api", an unsigned form field "api" holding
// {"010001":{"package_name":...,"os_type":...,"lang_id":...}}) with the current banner's image
// address, file name and link, and serves the pictures under "/banner/". Two pictures,
// "banner_a.png" and "banner_b.png" in the banner folder (a setting); which one is current is
// switched through the control endpoint (ServerSwitches). The image address carries a digest of
// the picture, so a changed picture under the same name reads as a new banner.
#pragma once

#include "server/ServerSwitches_internal.h"
#include "server/api/GameSettings.h"

#include <memory>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace server {

class BannerHost {
public:
    BannerHost(const GameSettings& settings, const ServerSwitches& switches);
    ~BannerHost();
    BannerHost(const BannerHost&) = delete;
    BannerHost& operator=(const BannerHost&) = delete;

    // Binds `host`:`port` (0 picks a free port). False, with one line in the log, when it cannot.
    bool start(const std::string& host, int port);
    int port() const { return m_port; }
    // Answers until stop(); run it on a thread of its own.
    bool run();
    void stop();

    // The file name of banner "a" or "b".
    static std::string fileName(const std::string& banner) { return "banner_" + banner + ".png"; }

    void answerQuery(const httplib::Request& req, httplib::Response& res) const;
    void answerPicture(const httplib::Request& req, httplib::Response& res) const;

private:
    bool readPicture(const std::string& name, std::string& bytes) const;

    const GameSettings& m_settings;
    const ServerSwitches& m_switches;
    std::unique_ptr<httplib::Server> m_http;
    std::string m_host;
    int m_port = 0;
};

}  // namespace server
