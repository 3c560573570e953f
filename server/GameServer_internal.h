// server: the reference game server. It speaks the game's protocol over HTTP (cpp-httplib):
// OAuth 1.0 HMAC-SHA1 signed requests, JSON answers with "status", its own page-encrypted
// SQLite storage (ServerStore). It reads the same settings file as the game (engine::Config)
// for the consumer credentials and its database pass phrase, and reports through the engine's
// log; nothing else of the engine. Depends on cpp-httplib, OpenSSL, cJSON and SQLite3 Multiple
// Ciphers.
//
// GameServer wires the endpoints:
//   POST /auth      authentication (AuthEndpoint)
//   POST /api       request lists (ApiEndpoint, then the rules of server/api over the
//                   storage of server/storage)
//   banner host     a second listener when a banner port is given (BannerHost)
//   /control/...    loopback-only test control, present only when enabled: queue failures for
//                   the next answers (FaultInjector), shift the clock (ServerClock), read state,
//                   switch maintenance and the banner, read an account (GameControl).
// While maintenance is on, /auth and /api answer status 100 with its title and message.
#pragma once

#include "server/ApiEndpoint_internal.h"
#include "server/AuthEndpoint_internal.h"
#include "server/BannerHost_internal.h"
#include "server/FaultInjector_internal.h"
#include "server/OAuthVerifier_internal.h"
#include "server/ServerClock_internal.h"
#include "server/ServerStore.h"
#include "server/ServerSwitches_internal.h"
#include "server/api/GameRules.h"
#include "server/api/GameSettings.h"
#include "server/api/StoreVerifier.h"
#include "server/api/StoryContent.h"
#include "server/storage/SqliteGameStore.h"

#include <functional>
#include <memory>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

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

    // Opens the database and binds the port. Returns false, with one line on stderr, when
    // either fails.
    bool start();
    // The bound port (after a successful start).
    int port() const { return m_port; }
    int bannerPort() const { return m_banner.port(); }
    // Answers requests until stop(); returns false when the server could not listen.
    bool run();
    // Thread-safe; makes run() return.
    void stop();
    // Closes the database (thread-safe); requests still running then fail cleanly.
    void closeStorage() {
        m_store.close();
        m_gameStore.close();
    }

private:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    void installRoutes();
    // Answers a game endpoint, unless a queued fault takes the answer's place.
    void answerGame(const httplib::Request& req, httplib::Response& res, const Handler& handler);
    void installControl();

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
    std::unique_ptr<httplib::Server> m_http;
    int m_port = 0;
};

// The players' database file of these options.
std::string gameDatabasePath(const GameServer::Options& options);

}  // namespace server
