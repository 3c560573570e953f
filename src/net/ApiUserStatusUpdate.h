#pragma once

#include "net/ApiBase.h"

// The user status update item: code "030002" with the player's names and tutorial flags,
//   {"first_name":"...","last_name":"...","tutorial_flg":"<decimal>"}
// The names go through the JSON string escaping, so a quotation mark or backslash in a name can
// neither break nor extend the request list.
class ApiUserStatusUpdate : public ApiBase {
public:
    static constexpr const char* kApiCode = "030002";

    // A new item built from the current status of UserDataManager and the flags of
    // TutorialManager (empty names and 0 when either is missing); owned by the caller, nullptr
    // when memory is exhausted.
    static ApiUserStatusUpdate* create();
};
