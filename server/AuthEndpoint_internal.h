// The authentication endpoint "/auth": a request signed with the consumer credentials alone
// (empty token) and carrying the device headers gets a new token pair for that device.
//
// Checks, in order: the device headers (X-uuid and X-osType present, each one UTF-8 without
// control characters, given once, of bounded length, a decimal platform code), the OAuth header and
// signature, the timestamp window and the nonce. Any failure answers status 2 with a title and a message and
// stores nothing; only a verified request records its nonce and the device's tokens.
#pragma once

#include "server/HttpServer.h"
#include "server/OAuthVerifier_internal.h"
#include "server/ServerClock_internal.h"
#include "server/ServerStore.h"

namespace server {

class AuthEndpoint {
public:
    AuthEndpoint(const OAuthVerifier& verifier, ServerStore& store, const ServerClock& clock)
        : m_verifier(verifier), m_store(store), m_clock(clock) {}

    // Thread-safe (each request is answered on a worker of the HTTP server).
    HttpResponse handle(const HttpRequest& request) const;

private:
    const OAuthVerifier& m_verifier;
    ServerStore& m_store;
    const ServerClock& m_clock;
};

// The address the client signed: "http://" + Host header + path (the game signs its
// configured endpoint URL unchanged, and that URL is what it connected to).
std::string signedUrlOf(const HttpRequest& request);

}  // namespace server
