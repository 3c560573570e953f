#include "server/ServerAnswer_internal.h"

#include <cJSON.h>
#include <httplib.h>

namespace server {

void answerStatus(httplib::Response& res, int status, const std::string& title, const std::string& message,
                  const std::string& url) {
    cJSON* root = cJSON_CreateObject();
    cJSON_AddNumberToObject(root, "status", status);
    cJSON_AddStringToObject(root, "title", title.c_str());
    cJSON_AddStringToObject(root, "message", message.c_str());
    if (!url.empty()) {
        cJSON_AddStringToObject(root, "url", url.c_str());
    }
    char* text = cJSON_PrintUnformatted(root);
    answerJson(res, text ? text : "{\"status\":2}");
    cJSON_free(text);
    cJSON_Delete(root);
}

void answerJson(httplib::Response& res, const std::string& json) {
    res.status = 200;
    res.set_content(json, "application/json; charset=utf-8");
}

}  // namespace server
