#include "data/RecordSupport.h"

#include <climits>
#include <cstdlib>
#include <memory>

namespace record {

int readInt(const engine::Json* item, const char* key, int fallback) {
    const engine::Json* member = item ? item->getMember(key) : nullptr;
    if (!member) {
        return fallback;
    }
    if (member->isString()) {
        // The integer that text begins with, as atoi reads it, without atoi's overflow.
        long long value = std::strtoll(member->getString().c_str(), nullptr, 10);
        if (value > INT_MAX) {
            return INT_MAX;
        }
        if (value < INT_MIN) {
            return INT_MIN;
        }
        return static_cast<int>(value);
    }
    return member->getInt();
}

double readDouble(const engine::Json* item, const char* key, double fallback) {
    const engine::Json* member = item ? item->getMember(key) : nullptr;
    if (!member) {
        return fallback;
    }
    if (member->isString()) {
        return std::strtod(member->getString().c_str(), nullptr);
    }
    return member->isNumber() ? member->getDouble() : 0.0;
}

float readFloat(const engine::Json* item, const char* key, float fallback) {
    return static_cast<float>(readDouble(item, key, fallback));
}

std::string readString(const engine::Json* item, const char* key, const std::string& fallback) {
    const engine::Json* member = item ? item->getMember(key) : nullptr;
    return member ? member->getString() : fallback;
}

void forEachInList(const engine::Json* item, const char* key,
                   const std::function<void(const engine::Json*)>& visit) {
    const engine::Json* member = item ? item->getMember(key) : nullptr;
    if (!member) {
        return;
    }
    std::unique_ptr<engine::Json> parsed;
    const engine::Json* list = member;
    if (member->isString()) {
        parsed.reset(engine::Json::parse(member->getStringView()));
        list = parsed.get();
    }
    if (!list || !list->isArray()) {
        return;
    }
    for (const engine::Json* element = list->getChild(); element; element = element->getNext()) {
        visit(element);
    }
}

}  // namespace record
