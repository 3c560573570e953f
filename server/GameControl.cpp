#include "server/GameControl_internal.h"

#include "engine/storage/Json.h"
#include "server/ServerAnswer_internal.h"
#include "server/storage/AccountCodec.h"

#include <httplib.h>

namespace server {

namespace {

void badRequest(httplib::Response& res, const char* reason) {
    res.status = 400;
    res.set_content(std::string(reason) + "\n", "text/plain");
}

}  // namespace

void installGameControl(httplib::Server& http,
                        const std::function<ControlHandler(const ControlHandler&)>& guard,
                        ServerSwitches& switches, GameStore& store) {
    http.Post("/control/maintenance", guard([&switches](const httplib::Request& req, httplib::Response& res) {
                  engine::JsonPtr root(engine::Json::parse(req.body));
                  const engine::Json* on = root ? root->getMember("on") : nullptr;
                  if (!on || !on->isBool()) {
                      badRequest(res, "\"on\" must be true or false");
                      return;
                  }
                  ServerSwitches::Maintenance maintenance = switches.maintenance();
                  maintenance.on = on->getInt() != 0;
                  maintenance.title = root->getString("title", maintenance.title);
                  maintenance.message = root->getString("message", maintenance.message);
                  switches.setMaintenance(maintenance);
                  answerJson(res,
                             std::string("{\"maintenance\":") + (maintenance.on ? "true" : "false") + "}");
              }));
    http.Post("/control/banner", guard([&switches](const httplib::Request& req, httplib::Response& res) {
                  engine::JsonPtr root(engine::Json::parse(req.body));
                  std::string banner = root ? root->getString("banner") : "";
                  if (banner != "a" && banner != "b") {
                      badRequest(res, "\"banner\" must be \"a\" or \"b\"");
                      return;
                  }
                  switches.setBanner(banner);
                  answerJson(res, "{\"banner\":\"" + banner + "\"}");
              }));
    http.Get("/control/account", guard([&store](const httplib::Request& req, httplib::Response& res) {
                 Account account;
                 if (!store.read(req.get_param_value("id"), account)) {
                     res.status = 404;
                     res.set_content("no such account\n", "text/plain");
                     return;
                 }
                 answerJson(res, encodeAccount(account));
             }));
}

}  // namespace server
