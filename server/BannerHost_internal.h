// The banner host: a listener of its own standing for the separate banner server
// of the game. It answers the banner query ("/api", an unsigned form field "api" holding
// {"010001":{"package_name":...,"os_type":...,"lang_id":...}}) with the current banner's image
// address, file name and link, and serves the pictures under "/banner/". Two pictures,
// "banner_a.png" and "banner_b.png" in the banner folder (a setting); which one is current is
// switched through the control endpoint (ServerSwitches). The image address carries a digest of
// the picture, so a changed picture under the same name reads as a new banner.
#pragma once

#include "server/HttpServer.h"
#include "server/ServerSwitches_internal.h"
#include "server/api/GameSettings.h"

#include <string>

namespace server {

class BannerHost {
public:
    BannerHost(const GameSettings& settings, const ServerSwitches& switches);
    ~BannerHost();
    BannerHost(const BannerHost&) = delete;
    BannerHost& operator=(const BannerHost&) = delete;

    // Binds `host`:`port` (0 picks a free port) and answers from then on, on the HTTP layer's
    // threads. False, with one line in the log, when it cannot.
    bool start(const std::string& host, int port);
    int port() const { return m_http.port(); }
    void stop() { m_http.stop(); }

    // The file name of banner "a" or "b".
    static std::string fileName(const std::string& banner) { return "banner_" + banner + ".png"; }

    HttpResponse answerQuery(const HttpRequest& request) const;
    HttpResponse answerPicture(const HttpRequest& request) const;

private:
    bool readPicture(const std::string& name, std::string& bytes) const;

    const GameSettings& m_settings;
    const ServerSwitches& m_switches;
    HttpServer m_http;
    std::string m_host;
};

}  // namespace server
