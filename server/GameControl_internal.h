// The game's part of the loopback-only control endpoint (present only with --control):
//   POST /control/maintenance  {"on": true|false, "title": ..., "message": ...}
//   POST /control/banner       {"banner": "a" | "b"}
//   GET  /control/account?id=UUID   the stored state of one account (404 when there is none)
#pragma once

#include "server/ServerSwitches_internal.h"
#include "server/storage/GameStore.h"

#include <functional>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace server {

using ControlHandler = std::function<void(const httplib::Request&, httplib::Response&)>;

// `guard` wraps each handler (the loopback check of the control endpoint).
void installGameControl(httplib::Server& http,
                        const std::function<ControlHandler(const ControlHandler&)>& guard,
                        ServerSwitches& switches, GameStore& store);

}  // namespace server
