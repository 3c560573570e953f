// The API endpoint "/api": one signed request list per request, answered with one response
// list. Checks, in order: the form body and its one field "requestList", the OAuth signature with the
// device's token (from /auth), the timestamp window and the nonce, the app version of a login list
// (X-versionCheck 1: status 3 with the update page below the minimum version), and the list itself (an object
// of at most kMaxItems items with six-digit codes, each once, every code known). Any failure answers status
// 2 with a title and a message and stores nothing; the list's items are then the rules'
// (GameRules).
#pragma once

#include "server/HttpServer.h"
#include "server/OAuthVerifier_internal.h"
#include "server/ServerClock_internal.h"
#include "server/ServerStore.h"
#include "server/api/GameRules.h"

namespace server {

class ApiEndpoint {
public:
    // The catalogue has 31 codes and a list holds each at most once.
    static const size_t kMaxItems = 40;

    ApiEndpoint(const OAuthVerifier& verifier, ServerStore& devices, const ServerClock& clock,
                GameRules& rules, const GameSettings& settings)
        : m_verifier(verifier), m_devices(devices), m_clock(clock), m_rules(rules), m_settings(settings) {}

    // Thread-safe (each request is answered on a worker of the HTTP server).
    HttpResponse handle(const HttpRequest& request) const;

private:
    const OAuthVerifier& m_verifier;
    ServerStore& m_devices;
    const ServerClock& m_clock;
    GameRules& m_rules;
    const GameSettings& m_settings;
};

}  // namespace server
