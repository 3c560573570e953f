// The game's part of the loopback-only control endpoint (present only with --control):
//   POST /control/maintenance  {"on": true|false, "title": ..., "message": ...}
//   POST /control/banner       {"banner": "a" | "b"}
//   GET  /control/account?id=UUID   the stored state of one account (404 when there is none)
#pragma once

#include "server/HttpServer.h"
#include "server/ServerSwitches_internal.h"
#include "server/storage/GameStore.h"

#include <functional>

namespace server {

// `guard` wraps each handler (the loopback peer and Host check of the control endpoint).
void installGameControl(HttpServer& http,
                        const std::function<HttpServer::Handler(HttpServer::Handler)>& guard,
                        ServerSwitches& switches, GameStore& store);

}  // namespace server
