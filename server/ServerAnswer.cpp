/*
 * Builds the JSON object of a status answer with cJSON, prints it and passes the text on to
 * HttpResponse::json.
 */
#include "server/ServerAnswer_internal.h"

#include <cJSON.h>

namespace server {

HttpResponse answerStatus(int status, const std::string& title, const std::string& message,
                          const std::string& url) {
    cJSON* root = cJSON_CreateObject();
    cJSON_AddNumberToObject(root, "status", status);
    cJSON_AddStringToObject(root, "title", title.c_str());
    cJSON_AddStringToObject(root, "message", message.c_str());
    if (!url.empty()) {
        cJSON_AddStringToObject(root, "url", url.c_str());
    }
    char* text = cJSON_PrintUnformatted(root);
    // The printer returns null when it cannot allocate; the fixed text then still carries a
    // failing status, and cJSON_free accepts null.
    HttpResponse response = answerJson(text ? text : "{\"status\":2}");
    cJSON_free(text);
    cJSON_Delete(root);
    return response;
}

HttpResponse answerJson(const std::string& json) {
    return HttpResponse::json(json);
}

}  // namespace server
