#pragma once

#include "data/RecordSupport.h"
#include "engine/storage/Json.h"

using engine::Json;

// Base of the master records (pages, stories, episodes, simple pages, characters). A record is
// a heap object made by its class's static create(Json*), owned by whoever created it (normally
// MasterDataManager) and deleted through the virtual destructor.
class MasterDataBase {
public:
    virtual ~MasterDataBase() = default;
    // Finishes the set-up of a new record; true on success (the base has nothing to do).
    virtual bool init() { return true; }
    // Resets every field to its construction value; called at the end of construction.
    virtual void _clear() {}
    // Releases what the record owns; called from the destructor.
    virtual void _destroy() {}

    // Releases what the record owns and resets it, leaving it reusable.
    void destroy() {
        _destroy();
        _clear();
    }

    // Member readers shared by every record: an absent member gives `fallback`; numbers and
    // numeric text read alike; see record::readInt and record::readFloat.
    static int json_get_int(const Json* item, const char* key, int fallback) {
        return record::readInt(item, key, fallback);
    }
    static float json_get_float(const Json* item, const char* key, float fallback) {
        return record::readFloat(item, key, fallback);
    }
};
