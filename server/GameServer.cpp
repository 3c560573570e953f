#include "server/GameServer_internal.h"

#include "engine/base/Log.h"
#include "server/GameControl_internal.h"
#include "server/ServerAnswer_internal.h"

#include <cJSON.h>
#include <httplib.h>

#include <chrono>
#include <thread>

namespace server {

namespace {

// Request bodies beyond this are refused by the HTTP layer with 413 before any handler runs.
const size_t kMaxRequestBody = 1024 * 1024;

bool isLoopback(const std::string& address) {
    return address == "127.0.0.1" || address == "::1" || address.rfind("::ffff:127.", 0) == 0 ||
           address.rfind("127.", 0) == 0;
}

// A content provider that promises `body` and delivers only its first `sent` bytes before
// giving up, which makes the HTTP layer close the connection mid-answer.
void answerCut(httplib::Response& res, const std::string& body, size_t sent) {
    res.status = 200;
    res.set_content_provider(body.size(), "application/json; charset=utf-8",
                             [body, sent](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset < sent) {
                                     sink.write(body.data() + offset, sent - offset);
                                     return true;
                                 }
                                 return false;
                             });
}

}  // namespace

std::string gameDatabasePath(const GameServer::Options& options) {
    if (!options.gameDatabasePath.empty()) {
        return options.gameDatabasePath;
    }
    const std::string& path = options.databasePath;
    const bool hasExtension = path.size() > 3 && path.compare(path.size() - 3, 3, ".db") == 0;
    return (hasExtension ? path.substr(0, path.size() - 3) : path) + "-game.db";
}

GameServer::GameServer(Options options, const std::string& consumerKey, const std::string& consumerSecret,
                       const std::string& databasePassphrase)
    : m_options(std::move(options)),
      m_databasePassphrase(databasePassphrase),
      m_verifier(consumerKey, consumerSecret, kTimestampWindowSeconds),
      m_auth(m_verifier, m_store, m_clock),
      m_rules(m_options.settings, m_content, m_storeVerifier, m_gameStore),
      m_api(m_verifier, m_store, m_clock, m_rules, m_options.settings),
      m_banner(m_options.settings, m_switches),
      m_http(std::make_unique<httplib::Server>()) {
    const GameSettings& settings = m_options.settings;
    m_switches.setMaintenance({settings.maintenance, settings.maintenanceTitle, settings.maintenanceMessage});
}

GameServer::~GameServer() = default;

bool GameServer::start() {
    if (!m_store.open(m_options.databasePath, m_databasePassphrase) ||
        !m_gameStore.open(gameDatabasePath(m_options), m_databasePassphrase)) {
        return false;
    }
    // Without content no chapter can be opened, and without the key no purchase is granted; the
    // server still answers everything else.
    const GameSettings& settings = m_options.settings;
    std::string problem;
    if (settings.contentPath.empty()) {
        engine::logWarning("kestro-server",
                           "no story content set (KESTRO_SERVER_CONTENT_DB): no chapter can be opened");
    } else if (!m_content.load(settings.contentPath, settings.contentPassphrase, problem)) {
        engine::logWarning("kestro-server", "story content: %s; no chapter can be opened", problem.c_str());
    }
    if (!m_storeVerifier.loadPublicKey(settings.storePublicKeyPath, problem)) {
        engine::logWarning("kestro-server", "%s; no purchase can be granted", problem.c_str());
    }
    if (m_options.bannerPort >= 0 && !m_banner.start(m_options.host, m_options.bannerPort)) {
        return false;
    }
    m_http->set_payload_max_length(kMaxRequestBody);
    m_http->set_read_timeout(10, 0);
    m_http->set_write_timeout(10, 0);
    m_http->set_keep_alive_timeout(5);
    // Headers and body leave in separate writes; without this, Nagle and delayed ACKs add 40 ms.
    m_http->set_tcp_nodelay(true);
    m_http->set_exception_handler(
        [](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
            engine::logError("kestro-server", "internal error answering %s", req.path.c_str());
            res.status = 500;
            res.set_content("internal error", "text/plain");
        });
    installRoutes();
    if (m_options.controlEnabled) {
        installControl();
    }
    if (m_options.port == 0) {
        m_port = m_http->bind_to_any_port(m_options.host);
    } else {
        m_port = m_http->bind_to_port(m_options.host, m_options.port) ? m_options.port : -1;
    }
    if (m_port <= 0) {
        engine::logError("kestro-server", "cannot listen on %s:%d", m_options.host.c_str(), m_options.port);
        return false;
    }
    return true;
}

bool GameServer::run() {
    std::thread banner;
    if (m_options.bannerPort >= 0) {
        banner = std::thread([this] { m_banner.run(); });
    }
    bool served = m_http->listen_after_bind();
    m_banner.stop();
    if (banner.joinable()) {
        banner.join();
    }
    return served;
}

void GameServer::stop() {
    m_http->stop();
    m_banner.stop();
}

void GameServer::installRoutes() {
    m_http->Post("/auth", [this](const httplib::Request& req, httplib::Response& res) {
        answerGame(req, res,
                   [this](const httplib::Request& r, httplib::Response& s) { m_auth.handle(r, s); });
    });
    m_http->Post("/api", [this](const httplib::Request& req, httplib::Response& res) {
        answerGame(req, res, [this](const httplib::Request& r, httplib::Response& s) { m_api.handle(r, s); });
    });
}

void GameServer::answerGame(const httplib::Request& req, httplib::Response& res, const Handler& handler) {
    FaultInjector::Fault fault;
    if (!m_faults.next(fault)) {
        ServerSwitches::Maintenance maintenance = m_switches.maintenance();
        if (maintenance.on) {
            answerStatus(res, 100, maintenance.title, maintenance.message);
            return;
        }
        handler(req, res);
        return;
    }
    using Kind = FaultInjector::Fault::Kind;
    switch (fault.kind) {
        case Kind::kDelay:
            std::this_thread::sleep_for(std::chrono::milliseconds(fault.delayMs));
            handler(req, res);
            return;
        case Kind::kHttpError:
            res.status = fault.httpCode;
            res.set_content(fault.body, "text/plain");
            return;
        case Kind::kDrop:
            answerCut(res, "{\"status\":0,\"responseList\":{}}", 0);
            return;
        case Kind::kTruncate: {
            std::string body =
                "{\"status\":0,\"responseList\":{\"padding\":\"" + std::string(512, 'x') + "\"}}";
            answerCut(res, body, body.size() / 2);
            return;
        }
        case Kind::kNonJson:
            res.status = 200;
            res.set_content(
                "<html><head><title>502 Bad Gateway</title></head><body>Bad Gateway</body></html>",
                "text/html");
            return;
        case Kind::kStatus2:
            answerStatus(res, 2, fault.title.empty() ? "Notice" : fault.title,
                         fault.message.empty() ? "The server refused the request." : fault.message);
            return;
        case Kind::kStatus2Empty:
            answerStatus(res, 2, "", "");
            return;
        case Kind::kStatus3:
            answerStatus(res, 3, "", "", fault.url);
            return;
        case Kind::kStatus100:
            answerStatus(res, 100, fault.title.empty() ? "Maintenance" : fault.title,
                         fault.message.empty() ? "The server is under maintenance." : fault.message);
            return;
    }
}

void GameServer::installControl() {
    auto loopbackOnly = [](const Handler& handler) {
        return [handler](const httplib::Request& req, httplib::Response& res) {
            if (!isLoopback(req.remote_addr)) {
                res.status = 403;
                res.set_content("control is loopback-only\n", "text/plain");
                return;
            }
            handler(req, res);
        };
    };
    m_http->Post("/control/fault", loopbackOnly([this](const httplib::Request& req, httplib::Response& res) {
                     FaultInjector::Fault fault;
                     int count = 0;
                     std::string error;
                     if (!FaultInjector::parse(req.body, fault, count, error)) {
                         res.status = 400;
                         res.set_content(error + "\n", "text/plain");
                         return;
                     }
                     m_faults.push(fault, count);
                     answerJson(res, "{\"queued\":" + std::to_string(count) + "}");
                 }));
    m_http->Post("/control/clock", loopbackOnly([this](const httplib::Request& req, httplib::Response& res) {
                     cJSON* root = cJSON_ParseWithLength(req.body.data(), req.body.size());
                     const cJSON* offset = cJSON_GetObjectItemCaseSensitive(root, "offset");
                     if (!cJSON_IsNumber(offset) || offset->valuedouble < -1e9 || offset->valuedouble > 1e9) {
                         cJSON_Delete(root);
                         res.status = 400;
                         res.set_content("\"offset\" must be a number of seconds\n", "text/plain");
                         return;
                     }
                     m_clock.setOffset(static_cast<int64_t>(offset->valuedouble));
                     cJSON_Delete(root);
                     answerJson(res, "{\"offset\":" + std::to_string(m_clock.offset()) + "}");
                 }));
    installGameControl(*m_http, loopbackOnly, m_switches, m_gameStore);
    m_http->Post("/control/reset", loopbackOnly([this](const httplib::Request&, httplib::Response& res) {
                     m_faults.clear();
                     m_clock.setOffset(0);
                     answerJson(res, "{}");
                 }));
    m_http->Get("/control/state", loopbackOnly([this](const httplib::Request&, httplib::Response& res) {
                    answerJson(res, "{\"faults\":" + std::to_string(m_faults.pending()) +
                                        ",\"devices\":" + std::to_string(m_store.deviceCount()) +
                                        ",\"nonces\":" + std::to_string(m_store.nonceCount()) +
                                        ",\"accounts\":" + std::to_string(m_gameStore.accountCount()) +
                                        ",\"receipts\":" + std::to_string(m_gameStore.receiptCount()) +
                                        ",\"clock_offset\":" + std::to_string(m_clock.offset()) + "}");
                }));
}

}  // namespace server
