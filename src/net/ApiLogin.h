#pragma once

#include "engine/storage/Json.h"
#include "net/ApiBase.h"

// The daily login item: code "010001" without parameters. Its result carries the login bonus
// the server granted with this login.
class ApiLogin : public ApiBase {
public:
    static constexpr const char* kApiCode = "010001";

    // A new, filled item owned by the caller; nullptr when memory is exhausted.
    static ApiLogin* create();

    // Reads the bonus of a login result ({"loginBonus": n}; 0 when the item is null or has no
    // such member) and, when it is above 0, shows "MS_LOGIN_BONUS_GET" with the bonus in a
    // one-button popup (empty title, no callbacks). Returns the bonus.
    static int responseSuccess(const engine::Json* item);
};
