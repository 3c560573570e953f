#pragma once

#include "net/ApiBase.h"

// The user status item: code "030001" without parameters.
class ApiUserStatus : public ApiBase {
public:
    static constexpr const char* kApiCode = "030001";

    // A new, filled item owned by the caller; nullptr when memory is exhausted.
    static ApiUserStatus* create();
};
