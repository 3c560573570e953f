/*
 * Serves two banner pictures and tells the game which one is current. A query names the
 * application's package; if it matches the settings and the current picture can be read, the reply
 * carries an image address that leads back to this same listener, where answerPicture delivers the
 * file. Both paths go through readPicture, which reads from disk on each call, so a replaced
 * picture takes effect without a restart.
 */
#include "server/BannerHost_internal.h"

#include "engine/base/Log.h"
#include "engine/storage/Json.h"
#include "server/ServerAnswer_internal.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace server {

namespace {

// Banner pictures are small; anything larger is not served.
const size_t kMaxPicture = 4 * 1024 * 1024;

// The banner query is one short form field.
HttpServer::Limits bannerLimits() {
    HttpServer::Limits limits;
    limits.maxBody = 64 * 1024;
    return limits;
}

// A Host header as a browser or HTTP client writes it: a name or address and a port.
bool isPlainHost(const std::string& host) {
    // The text is placed into the image address, so characters such as "/" or "@" that would
    // change its meaning are refused. Colons and brackets are needed for ports and IPv6, as in
    // "[::1]:8080".
    if (host.empty() || host.size() > 255) {
        return false;
    }
    for (char c : host) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can hold.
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
    // 64 bits make 16 hexadecimal digits, zero-padded, plus the terminating zero.
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace

BannerHost::BannerHost(const GameSettings& settings, const ServerSwitches& switches)
    : m_settings(settings), m_switches(switches), m_http("banner", bannerLimits()) {}

BannerHost::~BannerHost() = default;

bool BannerHost::start(const std::string& host, int port) {
    // The host and both routes are set before the listener starts, because requests may arrive on
    // its threads at once.
    m_host = host;
    m_http.post("/api", [this](const HttpRequest& request) { return answerQuery(request); });
    m_http.get("/banner/*", [this](const HttpRequest& request) { return answerPicture(request); });
    if (!m_http.start(host, port)) {
        return false;
    }
    // Only a check for the log: a missing picture does not stop the host, and can still be added
    // while it runs.
    for (const char* banner : {"a", "b"}) {
        std::string bytes;
        if (!readPicture(fileName(banner), bytes)) {
            engine::logWarning("kestro-server", "banner %s is missing from the banner folder \"%s\"", banner,
                               m_settings.bannerFolder.c_str());
        }
    }
    return true;
}

bool BannerHost::readPicture(const std::string& name, std::string& bytes) const {
    // The name can come straight from a request path, so only the two exact file names pass and no
    // other path is ever opened.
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
    // An empty file counts as missing. On false, bytes may still hold what was read, so callers go
    // by the result alone.
    return !bytes.empty() && bytes.size() <= kMaxPicture;
}

HttpResponse BannerHost::answerQuery(const HttpRequest& request) const {
    std::map<std::string, std::string> form;
    auto field = form.end();
    engine::JsonPtr query;
    // Each step relies on the one before: the field is looked up in the filled form, then parsed,
    // and a failed parse leaves query null.
    if (!request.formFields(form) || (field = form.find("api")) == form.end() ||
        !(query = engine::JsonPtr(engine::Json::parse(field->second))) || !query->isObject()) {
        return answerStatus(2, "Request refused", "The banner query could not be read.");
    }
    const engine::Json* item = query->getMember("010001");
    const engine::Json* packageName = item ? item->getMember("package_name") : nullptr;
    engine::JsonPtr root(engine::Json::createObject());
    root->append("status", engine::Json::createNumber(0));
    // root owns the list; the pointer is kept to add the banner later. Without a matching banner
    // it stays empty and the status is still 0.
    engine::Json* list = root->append("responseList", engine::Json::createObject());
    // Read once, so that the picture, its digest and the file name agree even if the banner is
    // switched meanwhile.
    std::string banner = m_switches.banner();
    std::string bytes;
    // Banners are offered to this application only; another asks and gets none.
    if (item && packageName && packageName->getString() == m_settings.packageName &&
        readPicture(fileName(banner), bytes)) {
        std::string host = request.host;
        if (!isPlainHost(host)) {
            // Asks the listener for its port, since start may have been given 0.
            host = m_host + ":" + std::to_string(m_http.port());
        }
        engine::Json* answer = list->append("010001", engine::Json::createObject());
        answer->append("image", engine::Json::createString("http://" + host + "/banner/" + fileName(banner) +
                                                           "?v=" + digestOf(bytes)));
        answer->append("filename", engine::Json::createString(fileName(banner)));
        answer->append("url", engine::Json::createString(m_settings.bannerLink));
    }
    return answerJson(root->toString());
}

HttpResponse BannerHost::answerPicture(const HttpRequest& request) const {
    std::string bytes;
    if (!readPicture(request.tail, bytes)) {
        return HttpResponse::text(404, "no such banner\n");
    }
    return HttpResponse::bytes("image/png", bytes);
}

}  // namespace server
