#pragma once

#include "engine/storage/Json.h"

#include <string>
#include <vector>

// The check every response list passes before any of it is stored. The list must be a JSON
// object that holds each code of the list that was sent, and no member name twice. The items the
// data managers read must have their kind, and the numbers in them must be whole numbers (JSON
// numbers or decimal text) within the range the game stores: counts, balances, ids and times
// from 0 to 2^31 - 1, a save's points within the int range. Text members hold text or null.
// A number the readers would clamp or read as 0 (1e300, "12abc", true) fails the check instead.
namespace ApiResponseCheck {

// True when the list can be used; otherwise false with a short reason naming the code (our own
// words and the code, never text of the answer).
bool check(const engine::Json* list, const std::vector<std::string>& codes, std::string* reason);

}  // namespace ApiResponseCheck
