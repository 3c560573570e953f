// JSON answers of the game endpoints, written with cJSON so that every text is escaped.
#pragma once

#include "server/HttpServer.h"

#include <string>

namespace server {

// HTTP 200 with {"status": status, "title": title, "message": message}, plus "url" when given:
// the failure answer of the protocol.
HttpResponse answerStatus(int status, const std::string& title, const std::string& message,
                          const std::string& url = "");

// HTTP 200 with the given JSON object text.
HttpResponse answerJson(const std::string& json);

}  // namespace server
