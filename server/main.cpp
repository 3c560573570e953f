// kestro-server: the reference game server. See GameServer_internal.h for what it serves.
#include "engine/base/Config.h"
#include "engine/base/Log.h"
#include "server/GameServer_internal.h"

#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

void printUsage() {
    std::printf(
        "usage: kestro-server [options]\n"
        "  --host ADDRESS   address to listen on (default 127.0.0.1)\n"
        "  --port N         port to listen on; 0 picks a free one (default 0)\n"
        "  --db PATH        server database, created when missing (default kestro-server.db)\n"
        "  --game-db PATH   the players' database (default: beside --db, NAME-game.db)\n"
        "  --config PATH    settings file (default: the build's, or $KESTRO_CONFIG)\n"
        "  --control        enable the loopback-only test control endpoints under /control/\n"
        "  --banner-port N  also serve banners on port N; 0 picks a free one (default: no banners)\n"
        "  --set KEY=VALUE  override one setting of the settings file (after --config)\n"
        "  --help           show this text\n"
        "Prints \"kestro-server: listening on http://ADDRESS:PORT\" once it accepts requests, then\n"
        "\"kestro-server: banners on http://ADDRESS:PORT\" with --banner-port.\n");
}

// Returns true only when strtol consumes the whole text and the value lies in 0 to 65535. "8080"
// gives 8080, "80x" fails because parsing stops at the x, and "70000" fails the range check. On
// failure `port` keeps its old value.
bool parsePort(const char* text, int& port) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (!end || *end != '\0' || value < 0 || value > 65535) {
        return false;
    }
    port = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    server::GameServer::Options options;
    // --set pairs wait here until the whole command line is read, so they override the settings
    // file even when --config comes after them.
    std::vector<std::pair<std::string, std::string>> overrides;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An option that needs a value but stands last fails its own branch and falls through to
        // the final else, which is why that message says "unknown or incomplete".
        bool hasValue = i + 1 < argc;
        if (arg == "--help") {
            printUsage();
            return 0;
        } else if (arg == "--control") {
            options.controlEnabled = true;
        } else if (arg == "--host" && hasValue) {
            options.host = argv[++i];
        } else if (arg == "--port" && hasValue) {
            if (!parsePort(argv[++i], options.port)) {
                engine::logError("kestro-server", "bad port %s", argv[i]);
                return 2;
            }
        } else if (arg == "--banner-port" && hasValue) {
            if (!parsePort(argv[++i], options.bannerPort)) {
                engine::logError("kestro-server", "bad banner port %s", argv[i]);
                return 2;
            }
        } else if (arg == "--set" && hasValue) {
            std::string setting = argv[++i];
            size_t equals = setting.find('=');
            // Only the first equals sign splits, so "A=b=c" sets A to "b=c" and "A=" sets A to an
            // empty value. "=b" is refused because it has no key.
            if (equals == std::string::npos || equals == 0) {
                engine::logError("kestro-server", "--set takes KEY=VALUE");
                return 2;
            }
            overrides.emplace_back(setting.substr(0, equals), setting.substr(equals + 1));
        } else if (arg == "--game-db" && hasValue) {
            options.gameDatabasePath = argv[++i];
        } else if (arg == "--db" && hasValue) {
            options.databasePath = argv[++i];
        } else if (arg == "--config" && hasValue) {
            if (!engine::Config::loadInstance(argv[++i])) {
                return 2;
            }
        } else {
            engine::logError("kestro-server", "unknown or incomplete option %s (see --help)", arg.c_str());
            return 2;
        }
    }

    engine::Config& config = engine::Config::getInstance();
    for (const auto& [key, value] : overrides) {
        config.set(key, value);
    }
    std::string problem;
    // The settings are read from the config only now, after the overrides are in it; reading them
    // earlier would miss every --set.
    if (!options.settings.read(config, problem)) {
        engine::logError("kestro-server", "%s", problem.c_str());
        return 2;
    }
    std::string consumerKey = config.get("KESTRO_OAUTH_CONSUMER_KEY");
    std::string consumerSecret = config.get("KESTRO_OAUTH_CONSUMER_SECRET");
    if (consumerKey.empty() || consumerSecret.empty()) {
        engine::logError("kestro-server", "the settings lack the OAuth consumer key or secret");
        return 2;
    }

    // Every connection holds a descriptor; the HTTP layer may hold up to its connection limit.
    rlimit descriptors{};
    // Raises the soft limit to the hard limit, which needs no privileges. If either call fails,
    // the server carries on with the limit it has.
    if (getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur < descriptors.rlim_max) {
        descriptors.rlim_cur = descriptors.rlim_max;
        setrlimit(RLIMIT_NOFILE, &descriptors);
    }

    // SIGINT and SIGTERM are taken by a thread of their own, which stops the server cleanly;
    // they are blocked before the HTTP layer's threads start so that only that thread receives
    // them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Without this, writing to a connection the client has already closed would kill the process;
    // now the write fails with an error instead.
    signal(SIGPIPE, SIG_IGN);

    server::GameServer gameServer(options, consumerKey, consumerSecret,
                                  config.get("KESTRO_SERVER_DB_PASSPHRASE"));
    // The start comes before the stopper thread exists, so this return leaves no joinable
    // std::thread behind, whose destructor would terminate the process. Exit status 1 means
    // starting or serving failed, 2 a bad option or setting.
    if (!gameServer.start()) {
        return 1;
    }
    // stop() sends what is being answered (a held-back answer at once) and closes every
    // connection, idle ones included, so the process ends promptly.
    std::thread stopper([&gameServer, stopSignals] {
        int received = 0;
        // A blocked signal stays pending, so one that arrives before this thread gets here is
        // still taken.
        sigwait(&stopSignals, &received);
        gameServer.stop();
    });

    // Asks the server for the port instead of printing options.port, which may be 0 for "pick a
    // free one".
    std::printf("kestro-server: listening on http://%s:%d\n", options.host.c_str(), gameServer.port());
    if (options.bannerPort >= 0) {
        std::printf("kestro-server: banners on http://%s:%d\n", options.host.c_str(),
                    gameServer.bannerPort());
    }
    // When stdout is a pipe or a file it is fully buffered, so a script waiting for these lines
    // would not see them without the flush.
    std::fflush(stdout);
    bool served = gameServer.run();
    stopper.join();
    return served ? 0 : 1;
}
