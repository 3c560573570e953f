#include "server/BannerHost_internal.h"

#include "engine/base/Log.h"
#include "engine/storage/Json.h"
#include "server/PercentCodec_internal.h"
#include "server/ServerAnswer_internal.h"

#include <httplib.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace server {

namespace {

// Banner pictures are small; anything larger is not served.
const size_t kMaxPicture = 4 * 1024 * 1024;

// A Host header as a browser or HTTP client writes it: a name or address and a port.
bool isPlainHost(const std::string& host) {
    if (host.empty() || host.size() > 255) {
        return false;
    }
    for (char c : host) {
        if (!(isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '[' ||
              c == ']')) {
            return false;
        }
    }
    return true;
}

// FNV-1a over the picture: a short, stable mark of its content for the image address.
std::string digestOf(const std::string& bytes) {
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace

BannerHost::BannerHost(const GameSettings& settings, const ServerSwitches& switches)
    : m_settings(settings), m_switches(switches), m_http(std::make_unique<httplib::Server>()) {}

BannerHost::~BannerHost() = default;

bool BannerHost::start(const std::string& host, int port) {
    m_host = host;
    m_http->set_payload_max_length(64 * 1024);
    m_http->set_read_timeout(10, 0);
    m_http->set_write_timeout(10, 0);
    m_http->set_keep_alive_timeout(5);
    m_http->set_tcp_nodelay(true);
    m_http->Post("/api",
                 [this](const httplib::Request& req, httplib::Response& res) { answerQuery(req, res); });
    m_http->Get(R"(/banner/([^/]+))",
                [this](const httplib::Request& req, httplib::Response& res) { answerPicture(req, res); });
    m_port = port == 0 ? m_http->bind_to_any_port(host) : (m_http->bind_to_port(host, port) ? port : -1);
    if (m_port <= 0) {
        engine::logError("kestro-server", "cannot listen for banners on %s:%d", host.c_str(), port);
        return false;
    }
    for (const char* banner : {"a", "b"}) {
        std::string bytes;
        if (!readPicture(fileName(banner), bytes)) {
            engine::logWarning("kestro-server", "banner %s is missing from the banner folder \"%s\"", banner,
                               m_settings.bannerFolder.c_str());
        }
    }
    return true;
}

bool BannerHost::run() {
    return m_http->listen_after_bind();
}

void BannerHost::stop() {
    m_http->stop();
}

bool BannerHost::readPicture(const std::string& name, std::string& bytes) const {
    if (m_settings.bannerFolder.empty() || (name != fileName("a") && name != fileName("b"))) {
        return false;
    }
    std::ifstream in(m_settings.bannerFolder + "/" + name, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    bytes = content.str();
    return !bytes.empty() && bytes.size() <= kMaxPicture;
}

void BannerHost::answerQuery(const httplib::Request& req, httplib::Response& res) const {
    std::map<std::string, std::string> form;
    auto field = form.end();
    engine::JsonPtr query;
    if (!parseFormBody(req.body, form) || (field = form.find("api")) == form.end() ||
        !(query = engine::JsonPtr(engine::Json::parse(field->second))) || !query->isObject()) {
        answerStatus(res, 2, "Request refused", "The banner query could not be read.");
        return;
    }
    const engine::Json* item = query->getMember("010001");
    const engine::Json* packageName = item ? item->getMember("package_name") : nullptr;
    engine::JsonPtr root(engine::Json::createObject());
    root->append("status", engine::Json::createNumber(0));
    engine::Json* list = root->append("responseList", engine::Json::createObject());
    std::string banner = m_switches.banner();
    std::string bytes;
    // Banners are offered to this application only; another asks and gets none.
    if (item && packageName && packageName->getString() == m_settings.packageName &&
        readPicture(fileName(banner), bytes)) {
        std::string host = req.get_header_value("Host");
        if (!isPlainHost(host)) {
            host = m_host + ":" + std::to_string(m_port);
        }
        engine::Json* answer = list->append("010001", engine::Json::createObject());
        answer->append("image", engine::Json::createString("http://" + host + "/banner/" + fileName(banner) +
                                                           "?v=" + digestOf(bytes)));
        answer->append("filename", engine::Json::createString(fileName(banner)));
        answer->append("url", engine::Json::createString(m_settings.bannerLink));
    }
    answerJson(res, root->toString());
}

void BannerHost::answerPicture(const httplib::Request& req, httplib::Response& res) const {
    std::string bytes;
    if (req.matches.size() < 2 || !readPicture(req.matches[1], bytes)) {
        res.status = 404;
        res.set_content("no such banner\n", "text/plain");
        return;
    }
    res.status = 200;
    res.set_content(bytes, "image/png");
}

}  // namespace server
