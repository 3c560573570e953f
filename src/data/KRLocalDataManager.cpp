/*
 * Gives the game typed reads and writes of settings by forwarding each call to the engine's
 * key-value store. Two operations add logic of their own: the ranged float read, which repairs bad
 * values, and integer lists, which travel as JSON text through the string getter and setter. A
 * list therefore occupies an ordinary string entry, and setStringForKey on the same key replaces
 * it.
 */
#include "data/KRLocalDataManager.h"

#include <algorithm>
#include <cmath>

#include "engine/storage/Json.h"
#include "engine/storage/KeyValueStore.h"

#include <memory>

KRLocalDataManager* KRLocalDataManager::s_pInstance = nullptr;

namespace {

// Asked for on each call, so this class keeps no store pointer of its own.
engine::KeyValueStore* store() {
    return engine::KeyValueStore::getInstance();
}

}  // namespace

bool KRLocalDataManager::create() {
    return SingletonLifecycle<KRLocalDataManager>::create(s_pInstance);
}

void KRLocalDataManager::destroy() {
    SingletonLifecycle<KRLocalDataManager>::destroy(s_pInstance);
}

KRLocalDataManager::KRLocalDataManager() {
    _clear();
}

KRLocalDataManager::~KRLocalDataManager() {
    _destroy();
}

// The store itself is the engine's; loading it here makes a damaged file show at start-up.
bool KRLocalDataManager::_init() {
    return store() != nullptr;
}

// Every value lives in the engine's store, so there are no members to reset or release.
void KRLocalDataManager::_clear() {}

void KRLocalDataManager::_finalize() {}

void KRLocalDataManager::_destroy() {}

bool KRLocalDataManager::getBoolForKey(const std::string& key, bool fallback) const {
    return store()->getBoolForKey(key, fallback);
}

int KRLocalDataManager::getIntegerForKey(const std::string& key, int fallback) const {
    return store()->getIntegerForKey(key, fallback);
}

float KRLocalDataManager::getFloatForKey(const std::string& key, float fallback) const {
    return store()->getFloatForKey(key, fallback);
}

float KRLocalDataManager::getFloatForKeyInRange(const std::string& key, float fallback, float low,
                                                float high) const {
    const float value = getFloatForKey(key, fallback);
    // NaN compares false with both bounds, so std::clamp would hand it back unchanged.
    if (std::isnan(value)) {
        return fallback;
    }
    return std::clamp(value, low, high);
}

double KRLocalDataManager::getDoubleForKey(const std::string& key, double fallback) const {
    return store()->getDoubleForKey(key, fallback);
}

std::string KRLocalDataManager::getStringForKey(const std::string& key, const std::string& fallback) const {
    return store()->getStringForKey(key, fallback);
}

std::string KRLocalDataManager::getDataForKey(const std::string& key, const std::string& fallback) const {
    return store()->getDataForKey(key, fallback);
}

std::vector<int> KRLocalDataManager::getIntegerListForKey(const std::string& key) const {
    std::vector<int> values;
    engine::JsonPtr list(engine::Json::parse(getStringForKey(key)));
    // Text that does not parse and valid JSON of another kind both end here; without the isArray
    // test, an object's member values would be read as if they were list elements.
    if (!list || !list->isArray()) {
        return values;
    }
    // The numbers are copied out, so the result does not depend on the parsed tree.
    for (const engine::Json* item = list->getChild(); item; item = item->getNext()) {
        values.push_back(item->getInt());
    }
    return values;
}

void KRLocalDataManager::setBoolForKey(const std::string& key, bool value) {
    store()->setBoolForKey(key, value);
}

void KRLocalDataManager::setIntegerForKey(const std::string& key, int value) {
    store()->setIntegerForKey(key, value);
}

void KRLocalDataManager::setFloatForKey(const std::string& key, float value) {
    store()->setFloatForKey(key, value);
}

void KRLocalDataManager::setDoubleForKey(const std::string& key, double value) {
    store()->setDoubleForKey(key, value);
}

void KRLocalDataManager::setStringForKey(const std::string& key, const std::string& value) {
    store()->setStringForKey(key, value);
}

void KRLocalDataManager::setDataForKey(const std::string& key, const std::string& value) {
    store()->setDataForKey(key, value);
}

// Replaces the whole stored list; to add one element, read the list, append and write it back.
void KRLocalDataManager::setIntegerListKey(const std::string& key, const std::vector<int>& values) {
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        // The comma goes before every element but the first, because JSON allows no trailing one:
        // 3, 4 grows as "[3", then "[3,4", and the bracket is closed on storing.
        if (i > 0) {
            text += ",";
        }
        text += std::to_string(values[i]);
    }
    setStringForKey(key, text + "]");
}
