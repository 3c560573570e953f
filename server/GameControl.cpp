/*
 * Registers three control routes on the HTTP server, each handler passed through the caller's
 * guard. The two POST routes check their JSON body before they set a switch, so a refused body
 * changes nothing; the GET route looks up one account and answers it encoded. The handlers keep
 * references to the switches and the store, so both must outlive them.
 */
#include "server/GameControl_internal.h"

#include "engine/storage/Json.h"
#include "server/ServerAnswer_internal.h"
#include "server/storage/AccountCodec.h"

namespace server {

namespace {

HttpResponse badRequest(const char* reason) {
    return HttpResponse::text(400, std::string(reason) + "\n");
}

}  // namespace

void installGameControl(HttpServer& http,
                        const std::function<HttpServer::Handler(HttpServer::Handler)>& guard,
                        ServerSwitches& switches, GameStore& store) {
    http.post(
        "/control/maintenance", guard([&switches](const HttpRequest& request) {
            engine::JsonPtr root(engine::Json::parse(request.body));
            const engine::Json* on = root ? root->getMember("on") : nullptr;
            if (!on || !on->isBool()) {
                return badRequest("\"on\" must be true or false");
            }
            // The current title and message serve as the fallbacks below, so a body with only "on"
            // does not have to repeat them.
            ServerSwitches::Maintenance maintenance = switches.maintenance();
            maintenance.on = on->getInt() != 0;
            maintenance.title = root->getString("title", maintenance.title);
            maintenance.message = root->getString("message", maintenance.message);
            switches.setMaintenance(maintenance);
            return answerJson(std::string("{\"maintenance\":") + (maintenance.on ? "true" : "false") + "}");
        }));
    http.post("/control/banner", guard([&switches](const HttpRequest& request) {
                  engine::JsonPtr root(engine::Json::parse(request.body));
                  std::string banner = root ? root->getString("banner") : "";
                  // A body that did not parse leaves banner empty and is refused here too. Since
                  // only "a" or "b" gets past, the value needs no escaping in the answer's JSON.
                  if (banner != "a" && banner != "b") {
                      return badRequest("\"banner\" must be \"a\" or \"b\"");
                  }
                  switches.setBanner(banner);
                  return answerJson("{\"banner\":\"" + banner + "\"}");
              }));
    http.get("/control/account", guard([&store](const HttpRequest& request) {
                 Account account;
                 if (!store.read(request.param("id"), account)) {
                     return HttpResponse::text(404, "no such account\n");
                 }
                 return answerJson(encodeAccount(account));
             }));
}

}  // namespace server
