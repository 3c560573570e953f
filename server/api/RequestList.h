// Reading a request list: the JSON object whose member names are six-digit API codes and whose
// values are each item's parameters. Besides the parsed parameters, each item keeps the exact
// text it arrived as, because a store's purchase data is signed over its bytes and must be
// checked as it came, not as a JSON writer would write it again.
#pragma once

#include "engine/storage/Json.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

struct RequestItem {
    std::string code;
    std::string_view text;  // the parameters as sent (a view into the list text)
    engine::JsonPtr params;
};

// The members of a JSON object text, in order, as (name, value text) pairs. Names are given
// as written between their quotes (escapes are not decoded). Returns false when the text is
// not one object, nests deeper than `maxDepth`, or has more than `maxMembers` members.
bool splitObject(std::string_view text, size_t maxMembers, int maxDepth,
                 std::vector<std::pair<std::string, std::string_view>>& members);

// Splits and parses a request list. Fails, with a short reason for the log, when the list is not
// an object, holds more than `maxItems` items, a name that is not six digits, a code twice, or
// parameters that are not JSON.
bool parseRequestList(std::string_view text, size_t maxItems, std::vector<RequestItem>& items,
                      std::string& problem);

}  // namespace server
