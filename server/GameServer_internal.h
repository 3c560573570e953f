// server: the reference game server. It speaks the game's protocol over HTTP (HttpServer, our
// layer over libmicrohttpd): OAuth 1.0 HMAC-SHA1 signed requests, JSON answers with "status",
// its own page-encrypted SQLite storage (ServerStore). It reads the same settings file as the
// game (engine::Config) for the consumer credentials and its database pass phrase, and reports
// through the engine's log; nothing else of the engine. Depends on libmicrohttpd, OpenSSL,
// cJSON and SQLite3 Multiple Ciphers.
//
// GameServer wires the endpoints:
//   POST /auth      authentication (AuthEndpoint)
//   POST /api       request lists (ApiEndpoint, then the rules of server/api over the
//                   storage of server/storage)
//   banner host     a second listener when a banner port is given (BannerHost)
//   /control/...    test control, present only when enabled, answered only to a loopback peer
//                   that names a loopback Host (so that a web page the browser of this machine
//                   shows cannot reach it): queue failures for the next answers
//                   (FaultInjector), shift the clock (ServerClock), read state, switch
//                   maintenance and the banner, read an account (GameControl).
// While maintenance is on, /auth and /api answer status 100 with its title and message.
#pragma once

#include "server/ApiEndpoint_internal.h"
#include "server/AuthEndpoint_internal.h"
#include "server/BannerHost_internal.h"
#include "server/FaultInjector_internal.h"
#include "server/HttpServer.h"
#include "server/OAuthVerifier_internal.h"
#include "server/ServerClock_internal.h"
#include "server/ServerStore.h"
#include "server/ServerSwitches_internal.h"
#include "server/api/GameRules.h"
#include "server/api/GameSettings.h"
#include "server/api/StoreVerifier.h"
#include "server/api/StoryContent.h"
#include "server/storage/SqliteGameStore.h"

#include <condition_variable>
#include <mutex>
#include <string>

namespace server {

class GameServer {
public:
    struct Options {
        std::string host = "127.0.0.1";
        int port = 0;  // 0 picks a free port
        std::string databasePath = "kestro-server.db";
        // The players' state; "" puts it beside the database as "<name>-game.db". A file of its
        // own, so that writes of the game and of the authentication never wait for each other.
        std::string gameDatabasePath;
        bool controlEnabled = false;
        int bannerPort = -1;  // -1: no banner host; 0 picks a free port
        GameSettings settings;
    };

    // Seconds by which a request's timestamp may differ from the server's clock; nonces are
    // remembered for as long.
    static const int64_t kTimestampWindowSeconds = 600;

    // Settings: KESTRO_OAUTH_CONSUMER_KEY, KESTRO_OAUTH_CONSUMER_SECRET,
    // KESTRO_SERVER_DB_PASSPHRASE.
    GameServer(Options options, const std::string& consumerKey, const std::string& consumerSecret,
               const std::string& databasePassphrase);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Opens the database and starts answering on the port (on threads of the HTTP layer).
    // Returns false, with one line in the log, when the pass phrase is empty (the database would
    // not be encrypted), or the database cannot be opened, or the port cannot be bound.
    bool start();
    // The bound port (after a successful start).
    int port() const { return m_http.port(); }
    int bannerPort() const { return m_banner.port(); }
    // Waits until stop(); returns false when the server was not started.
    bool run();
    // Stops answering and closes every connection; thread-safe; makes run() return.
    void stop();

private:
    void installRoutes();
    // Answers a game endpoint, unless a queued fault takes the answer's place.
    HttpResponse answerGame(const HttpRequest& request, const HttpServer::Handler& handler);
    void installControl();
    // A control handler behind its guard: 403 unless both the peer and the Host are loopback.
    static HttpServer::Handler controlOnly(HttpServer::Handler handler);

    Options m_options;
    std::string m_databasePassphrase;
    ServerClock m_clock;
    ServerStore m_store;
    FaultInjector m_faults;
    OAuthVerifier m_verifier;
    AuthEndpoint m_auth;
    StoryContent m_content;
    StoreVerifier m_storeVerifier;
    SqliteGameStore m_gameStore;
    ServerSwitches m_switches;
    GameRules m_rules;
    ApiEndpoint m_api;
    BannerHost m_banner;
    HttpServer m_http;
    std::mutex m_runMutex;
    std::condition_variable m_runEnded;
    bool m_started = false;
    bool m_stopped = false;
};

// The players' database file of these options.
std::string gameDatabasePath(const GameServer::Options& options);

}  // namespace server
