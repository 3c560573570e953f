#pragma once

#include "engine/storage/Json.h"

#include <functional>
#include <string>

// What every record class (master and user records) is built from: the readers of integer and
// float members that accept numbers and numeric text alike, and the named-property declaration.

namespace record {

// The member `key` of `item` as an integer: `fallback` when the item is null or has no such
// member; a number gives its integer part, text its leading decimal integer (clamped to the int
// range; non-numeric text gives 0), true gives 1, and false, null, lists and objects give 0.
int readInt(const engine::Json* item, const char* key, int fallback);

// The member as a float: `fallback` when absent; a number gives its value, text its leading
// decimal number (0 when there is none); every other kind gives 0.
float readFloat(const engine::Json* item, const char* key, float fallback);

// The same in double precision (large values such as store prices in micros).
double readDouble(const engine::Json* item, const char* key, double fallback);

// The member as text: `fallback` when absent; text as it stands, a number in decimal; every
// other kind gives empty text.
std::string readString(const engine::Json* item, const char* key, const std::string& fallback = "");

// Calls `visit` for each element of the list that the member holds as JSON text (a column such
// as "character_list") or as a list itself (a server answer). An absent member, text that does not
// parse and values that are not lists give no call.
void forEachInList(const engine::Json* item, const char* key,
                   const std::function<void(const engine::Json*)>& visit);

}  // namespace record

// Declares a property `Name` of type `Type`: the member m_Name and the virtual pair getName() /
// setName(), in the order the properties are declared. Values go in and out by value.
#define RECORD_PROPERTY(Type, Name)      \
protected:                               \
    Type m_##Name;                       \
                                         \
public:                                  \
    virtual Type get##Name() const {     \
        return m_##Name;                 \
    }                                    \
    virtual void set##Name(Type value) { \
        m_##Name = value;                \
    }
