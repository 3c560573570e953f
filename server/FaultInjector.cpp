/*
 * Turns a JSON control body into a fault with a use count, and keeps such faults in a first-in,
 * first-out queue. Parsing touches no shared state, so a caller parses first and queues the result
 * afterwards; faults are then given out one use at a time. The queue and its total of unused uses
 * change together under one mutex, which keeps the total equal to the sum of the entries' uses.
 */
#include "server/FaultInjector_internal.h"

#include <cJSON.h>

#include <cstring>
#include <memory>

namespace server {

namespace {

struct KindName {
    const char* name;
    FaultInjector::Fault::Kind kind;
};

const KindName kKinds[] = {
    {"http", FaultInjector::Fault::Kind::kHttpError},
    {"drop", FaultInjector::Fault::Kind::kDrop},
    {"lost", FaultInjector::Fault::Kind::kLost},
    {"truncate", FaultInjector::Fault::Kind::kTruncate},
    {"delay", FaultInjector::Fault::Kind::kDelay},
    {"non_json", FaultInjector::Fault::Kind::kNonJson},
    {"status2", FaultInjector::Fault::Kind::kStatus2},
    {"status2_empty", FaultInjector::Fault::Kind::kStatus2Empty},
    {"status3", FaultInjector::Fault::Kind::kStatus3},
    {"status100", FaultInjector::Fault::Kind::kStatus100},
};

// An absent member counts as success and leaves value alone, so the caller's default stands. The
// range is tested on the double, before the int is taken, so 1e12 is refused and not clamped.
bool readInt(const cJSON* root, const char* name, int low, int high, int& value, std::string& error) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(root, name);
    if (!item) {
        return true;
    }
    if (!cJSON_IsNumber(item) || item->valuedouble < low || item->valuedouble > high) {
        error = std::string("\"") + name + "\" must be a number from " + std::to_string(low) + " to " +
                std::to_string(high);
        return false;
    }
    value = item->valueint;
    return true;
}

// Absent keeps the default, as in readInt; an empty string is present and does replace it.
bool readText(const cJSON* root, const char* name, std::string& value, std::string& error) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(root, name);
    if (!item) {
        return true;
    }
    if (!cJSON_IsString(item) || std::strlen(item->valuestring) > FaultInjector::kMaxText) {
        error = std::string("\"") + name + "\" must be a string of at most " +
                std::to_string(FaultInjector::kMaxText) + " bytes";
        return false;
    }
    value = item->valuestring;
    return true;
}

}  // namespace

bool FaultInjector::parse(const std::string& body, Fault& fault, int& count, std::string& error) {
    std::unique_ptr<cJSON, void (*)(cJSON*)> root(cJSON_ParseWithLength(body.data(), body.size()),
                                                  cJSON_Delete);
    if (!root || !cJSON_IsObject(root.get())) {
        error = "the body must be a JSON object";
        return false;
    }
    const cJSON* kindItem = cJSON_GetObjectItemCaseSensitive(root.get(), "fault");
    if (!cJSON_IsString(kindItem)) {
        error = "\"fault\" must name a fault";
        return false;
    }
    bool known = false;
    for (const KindName& entry : kKinds) {
        if (std::string(kindItem->valuestring) == entry.name) {
            fault.kind = entry.kind;
            known = true;
        }
    }
    if (!known) {
        error = "unknown fault";
        return false;
    }
    // The chain below stops at the first bad member, so error names that one; fault may by then
    // hold the members read before it.
    count = 1;
    return readInt(root.get(), "count", 1, static_cast<int>(kMaxQueued), count, error) &&
           readInt(root.get(), "code", 200, 599, fault.httpCode, error) &&
           readText(root.get(), "body", fault.body, error) &&
           readInt(root.get(), "delay_ms", 0, 30000, fault.delayMs, error) &&
           readText(root.get(), "title", fault.title, error) &&
           readText(root.get(), "message", fault.message, error) &&
           readText(root.get(), "url", fault.url, error);
}

bool FaultInjector::push(const Fault& fault, int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_pending never exceeds kMaxQueued, so the unsigned difference cannot wrap. With 998
    // waiting, a count of 2 is taken and 3 is refused.
    if (count <= 0 || static_cast<size_t>(count) > kMaxQueued - m_pending) {
        return false;
    }
    m_faults.push_back(Queued{fault, static_cast<size_t>(count)});
    m_pending += static_cast<size_t>(count);
    return true;
}

bool FaultInjector::next(Fault& fault) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_faults.empty()) {
        return false;
    }
    fault = m_faults.front().fault;
    // An entry pushed with 3 uses is given out three times and then leaves; push refuses 0, so the
    // decrement cannot wrap.
    if (--m_faults.front().uses == 0) {
        m_faults.pop_front();
    }
    --m_pending;
    return true;
}

void FaultInjector::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clear();
    m_pending = 0;
}

size_t FaultInjector::pending() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pending;
}

}  // namespace server
