/*
 * Builds the server out of its parts and runs its life: start opens both databases, loads the
 * content and the store key, registers the routes and then binds the listeners, while run blocks
 * until stop. Requests to the two game routes pass through answerGame, where a queued fault comes
 * first, then maintenance, then the endpoint itself. Control handlers sit behind controlOnly and
 * change the fault queue, clock and switches that later game requests meet. The started and
 * stopped flags are guarded by m_runMutex, and m_runEnded wakes the waiter.
 */
#include "server/GameServer_internal.h"

#include "engine/base/Log.h"
#include "server/GameControl_internal.h"
#include "server/RefusalLog.h"
#include "server/ServerAnswer_internal.h"

#include <cJSON.h>

namespace server {

namespace {

// rfind with position 0 tests only the start of the text. The "::ffff:127." form is how an IPv4
// loopback peer appears on an IPv6 socket that also takes IPv4.
bool isLoopback(const std::string& address) {
    return address == "::1" || address.rfind("::ffff:127.", 0) == 0 || address.rfind("127.", 0) == 0;
}

HttpResponse badRequest(const std::string& reason) {
    return HttpResponse::text(400, reason + "\n");
}

// "127.0.0.1", "localhost" or "[::1]" (any case), each with or without ":port".
bool isLoopbackHost(const std::string& host) {
    std::string lower;
    for (char c : host) {
        lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
    }
    // In a plain name the last colon splits off the port. In a bracketed IPv6 address the colons
    // belong to the name, so the split moves to just after the bracket: "[::1]:8080" gives 5,
    // hence the name "[::1]" and the port "8080".
    size_t nameEnd = lower.rfind(':');
    if (lower.rfind('[', 0) == 0) {
        size_t close = lower.find(']');
        nameEnd = close == std::string::npos ? std::string::npos : close + 1;
        if (nameEnd != std::string::npos && nameEnd < lower.size() && lower[nameEnd] != ':') {
            return false;
        }
    }
    // Without a port nameEnd is npos or the full length, and substr then takes the whole text.
    std::string name = lower.substr(0, nameEnd);
    if (nameEnd != std::string::npos && nameEnd < lower.size()) {
        std::string port = lower.substr(nameEnd + 1);
        // Checks the form only, one to five digits; "localhost:" with nothing after the colon is
        // refused.
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
    }
    return name == "127.0.0.1" || name == "localhost" || name == "[::1]";
}

}  // namespace

std::string gameDatabasePath(const GameServer::Options& options) {
    if (!options.gameDatabasePath.empty()) {
        return options.gameDatabasePath;
    }
    const std::string& path = options.databasePath;
    // "kestro-server.db" becomes "kestro-server-game.db", and "data" becomes "data-game.db". A
    // path that is just ".db" is not shortened, as no name would be left.
    const bool hasExtension = path.size() > 3 && path.compare(path.size() - 3, 3, ".db") == 0;
    return (hasExtension ? path.substr(0, path.size() - 3) : path) + "-game.db";
}

// Members are built in the order the header declares them, not in the order of this list.
// m_options comes first, so the later members read the settings from it and not from the parameter
// it was moved out of.
GameServer::GameServer(Options options, const std::string& consumerKey, const std::string& consumerSecret,
                       const std::string& databasePassphrase)
    : m_options(std::move(options)),
      m_databasePassphrase(databasePassphrase),
      m_verifier(consumerKey, consumerSecret, kTimestampWindowSeconds),
      m_auth(m_verifier, m_store, m_clock),
      m_rules(m_options.settings, m_content, m_storeVerifier, m_gameStore),
      m_api(m_verifier, m_store, m_clock, m_rules, m_options.settings),
      m_banner(m_options.settings, m_switches),
      m_http("game") {
    const GameSettings& settings = m_options.settings;
    // The settings give only the starting state; the control endpoint can replace it while the
    // server runs.
    m_switches.setMaintenance({settings.maintenance, settings.maintenanceTitle, settings.maintenanceMessage});
}

GameServer::~GameServer() {
    stop();
}

bool GameServer::start() {
    if (m_databasePassphrase.empty()) {
        engine::logError("kestro-server",
                         "the database pass phrase (KESTRO_SERVER_DB_PASSPHRASE) is empty: refusing to start "
                         "with a database that would not be encrypted");
        return false;
    }
    // From here on, each failure that ends the start closes what was opened before it.
    if (!m_store.open(m_options.databasePath, m_databasePassphrase)) {
        return false;
    }
    if (!m_gameStore.open(gameDatabasePath(m_options), m_databasePassphrase)) {
        m_store.close();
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
    // Routes go in before the listeners start, so no request can arrive ahead of its handler.
    installRoutes();
    if (m_options.controlEnabled) {
        installControl();
    }
    // A banner port of -1 skips the banner and does not count as a failure. The game listener is
    // bound last, so when it fails the banner may already be running and has to be stopped as
    // well.
    if ((m_options.bannerPort >= 0 && !m_banner.start(m_options.host, m_options.bannerPort)) ||
        !m_http.start(m_options.host, m_options.port)) {
        m_banner.stop();
        m_gameStore.close();
        m_store.close();
        return false;
    }
    std::lock_guard<std::mutex> lock(m_runMutex);
    m_started = true;
    return true;
}

bool GameServer::run() {
    std::unique_lock<std::mutex> lock(m_runMutex);
    if (!m_started) {
        return false;
    }
    // The predicate covers a stop() that came before this call: m_stopped is already true and the
    // wait returns at once. It also absorbs spurious wakeups.
    m_runEnded.wait(lock, [this] { return m_stopped; });
    return true;
}

void GameServer::stop() {
    // Both listeners are stopped before the flag is set, so run() returns only after these calls
    // have come back. The lock is taken after them, so it is not held while they work.
    m_http.stop();
    m_banner.stop();
    std::lock_guard<std::mutex> lock(m_runMutex);
    m_stopped = true;
    m_runEnded.notify_all();
}

void GameServer::installRoutes() {
    m_http.post("/auth", [this](const HttpRequest& request) {
        return answerGame(request, [this](const HttpRequest& r) { return m_auth.handle(r); });
    });
    m_http.post("/api", [this](const HttpRequest& request) {
        return answerGame(request, [this](const HttpRequest& r) { return m_api.handle(r); });
    });
}

HttpResponse GameServer::answerGame(const HttpRequest& request, const HttpServer::Handler& handler) {
    FaultInjector::Fault fault;
    // Each call takes one use from the queue, and the queue is asked before the maintenance
    // switch, so a queued fault wins over maintenance.
    if (!m_faults.next(fault)) {
        ServerSwitches::Maintenance maintenance = m_switches.maintenance();
        if (maintenance.on) {
            return answerStatus(100, maintenance.title, maintenance.message);
        }
        return handler(request);
    }
    using Kind = FaultInjector::Fault::Kind;
    switch (fault.kind) {
        case Kind::kDelay: {
            if (fault.delayMs <= 0) {
                return handler(request);
            }
            // The answer is computed once the delay is over; no worker waits meanwhile.
            HttpResponse held;
            held.delayMs = fault.delayMs;
            held.afterDelay = handler;
            return held;
        }
        case Kind::kHttpError:
            return HttpResponse::text(fault.httpCode, fault.body);
        case Kind::kDrop: {
            // The handler is not called, so the request changes nothing; that is the difference
            // from kLost.
            HttpResponse cut = answerJson("{\"status\":0,\"responseList\":{}}");
            cut.cutAfter = 0;
            return cut;
        }
        case Kind::kLost: {
            // Whatever the request changed is kept; the game never hears of it.
            HttpResponse lost = handler(request);
            lost.cutAfter = 0;
            return lost;
        }
        case Kind::kTruncate: {
            HttpResponse cut =
                answerJson("{\"status\":0,\"responseList\":{\"padding\":\"" + std::string(512, 'x') + "\"}}");
            // The body is 554 bytes, 512 of them padding, so the cut falls at 277, inside the
            // padding string, and what arrives cannot parse as JSON.
            cut.cutAfter = cut.body.size() / 2;
            return cut;
        }
        case Kind::kNonJson: {
            HttpResponse page = HttpResponse::text(
                200, "<html><head><title>502 Bad Gateway</title></head><body>Bad Gateway</body></html>");
            page.contentType = "text/html";
            return page;
        }
        case Kind::kStatus2:
            return answerStatus(2, fault.title.empty() ? "Notice" : fault.title,
                                fault.message.empty() ? "The server refused the request." : fault.message);
        case Kind::kStatus2Empty:
            return answerStatus(2, "", "");
        case Kind::kStatus3:
            return answerStatus(3, "", "", fault.url);
        case Kind::kStatus100:
            return answerStatus(100, fault.title.empty() ? "Maintenance" : fault.title,
                                fault.message.empty() ? "The server is under maintenance." : fault.message);
    }
    // Reached only for a kind that matches no case. The switch has no default label, so a compiler
    // can warn when a new kind is left out.
    return handler(request);
}

HttpServer::Handler GameServer::controlOnly(HttpServer::Handler handler) {
    return [handler = std::move(handler)](const HttpRequest& request) {
        if (!isLoopback(request.remoteAddress) || !isLoopbackHost(request.host)) {
            refusalLog().refused("control refused: peer %s, Host \"%s\"",
                                 forLog(request.remoteAddress).c_str(), forLog(request.host).c_str());
            return HttpResponse::text(403, "control answers loopback peers naming a loopback host only\n");
        }
        return handler(request);
    };
}

void GameServer::installControl() {
    m_http.post("/control/fault", controlOnly([this](const HttpRequest& request) {
                    FaultInjector::Fault fault;
                    int count = 0;
                    std::string error;
                    if (!FaultInjector::parse(request.body, fault, count, error)) {
                        return badRequest(error);
                    }
                    if (!m_faults.push(fault, count)) {
                        return badRequest("at most " + std::to_string(FaultInjector::kMaxQueued) +
                                          " faults may wait at once");
                    }
                    return answerJson("{\"queued\":" + std::to_string(count) + "}");
                }));
    m_http.post("/control/clock", controlOnly([this](const HttpRequest& request) {
                    cJSON* root = cJSON_ParseWithLength(request.body.data(), request.body.size());
                    // A body that does not parse gives a null root; the lookup then returns null
                    // and the type test below fails, so one branch refuses every bad body. offset
                    // points into the tree, so it must be read before cJSON_Delete.
                    const cJSON* offset = cJSON_GetObjectItemCaseSensitive(root, "offset");
                    if (!cJSON_IsNumber(offset) || offset->valuedouble < -1e9 || offset->valuedouble > 1e9) {
                        cJSON_Delete(root);
                        return badRequest("\"offset\" must be a number of seconds");
                    }
                    // The range test above keeps this cast defined. It drops the fraction toward
                    // zero, so 1.9 becomes 1 and -1.9 becomes -1.
                    m_clock.setOffset(static_cast<int64_t>(offset->valuedouble));
                    cJSON_Delete(root);
                    return answerJson("{\"offset\":" + std::to_string(m_clock.offset()) + "}");
                }));
    installGameControl(m_http, controlOnly, m_switches, m_gameStore);
    // Clears the queued faults and the clock shift only; maintenance, the banner and the stored
    // accounts stay as they are.
    m_http.post("/control/reset", controlOnly([this](const HttpRequest&) {
                    m_faults.clear();
                    m_clock.setOffset(0);
                    return answerJson("{}");
                }));
    // Each number comes from its own call, so under traffic they are not one snapshot of a single
    // moment.
    m_http.get("/control/state", controlOnly([this](const HttpRequest&) {
                   return answerJson("{\"faults\":" + std::to_string(m_faults.pending()) +
                                     ",\"devices\":" + std::to_string(m_store.deviceCount()) +
                                     ",\"nonces\":" + std::to_string(m_store.nonceCount()) +
                                     ",\"accounts\":" + std::to_string(m_gameStore.accountCount()) +
                                     ",\"receipts\":" + std::to_string(m_gameStore.receiptCount()) +
                                     ",\"clock_offset\":" + std::to_string(m_clock.offset()) + "}");
               }));
}

}  // namespace server
