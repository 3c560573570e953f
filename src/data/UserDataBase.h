#pragma once

#include "data/RecordSupport.h"
#include "engine/storage/Json.h"

using engine::Json;

// Base of the player's own records (status, page records, saves, purchased choices). A record is
// a heap object made by its class's static create(Json*), owned by whoever created it and deleted
// through the virtual destructor.
class UserDataBase {
public:
    virtual ~UserDataBase() = default;
    // Finishes the set-up of a new record; true on success (the base has nothing to do).
    virtual bool init() { return true; }
    // Resets every field to its construction value; called at the end of construction.
    virtual void _clear() {}
    // Releases what the record owns; called from the destructor.
    virtual void _destroy() {}

    // An integer member stored as a number, as numeric text or as true/false (1 and 0);
    // `fallback` when absent. See record::readInt.
    static int json_get_int(const Json* item, const char* key, int fallback) {
        return record::readInt(item, key, fallback);
    }
};
