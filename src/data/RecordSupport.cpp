#include "data/RecordSupport.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace record {

namespace {

// The leading decimal integer of `text` as strtoll reads it, clamped to the int range. Database
// columns hold plain short numbers ("12", "-5") on nearly every row, which are read here without
// strtoll's locale and white-space handling; anything else goes to strtoll.
int leadingInteger(std::string_view text) {
    size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    const size_t digitsStart = i;
    int value = 0;
    while (i < text.size() && i - digitsStart < 9 && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i] - '0');
        ++i;
    }
    const bool plain = i > digitsStart && (i == text.size() || text[i] < '0' || text[i] > '9');
    if (plain) {
        return digitsStart == 1 ? -value : value;
    }
    // The text of a string item is followed by a zero byte, so it can be read as a C string.
    long long wide = std::strtoll(text.data(), nullptr, 10);
    if (wide > INT_MAX) {
        return INT_MAX;
    }
    if (wide < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(wide);
}

}  // namespace

int readInt(const engine::Json* item, const char* key, int fallback) {
    const engine::Json* member = item ? item->getMember(key) : nullptr;
    if (!member) {
        return fallback;
    }
    if (member->isString()) {
        // The integer that text begins with, as atoi reads it, without atoi's overflow.
        return leadingInteger(member->getStringView());
    }
    return member->getInt();
}

double readDouble(const engine::Json* item, const char* key, double fallback) {
    const engine::Json* member = item ? item->getMember(key) : nullptr;
    if (!member) {
        return fallback;
    }
    if (member->isString()) {
        // The text of a string item is followed by a zero byte, so it can be read as a C string.
        return std::strtod(member->getStringView().data(), nullptr);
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
    engine::JsonPtr parsed;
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
