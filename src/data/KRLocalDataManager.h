#pragma once

#include "data/SingletonLifecycle.h"

#include <string>
#include <vector>

// The game's local settings: typed values in the engine's key-value store (which keeps them
// across restarts), plus integer lists stored as JSON text ("[3,4,5]", "[]" when empty).
// Holds no state of its own. Singleton; main thread only.
class KRLocalDataManager {
public:
    // Creates the instance (nothing happens when it exists). Always succeeds.
    static bool create();
    static void destroy();
    // The instance; made on first use when start-up has not created it yet (the manager has no
    // state of its own, so any reader may need it first).
    static KRLocalDataManager* getInstance() {
        create();
        return s_pInstance;
    }

    bool getBoolForKey(const std::string& key, bool fallback = false) const;
    int getIntegerForKey(const std::string& key, int fallback = 0) const;
    float getFloatForKey(const std::string& key, float fallback = 0.0f) const;
    // The stored float brought into [low, high]; `fallback` when it is missing or not a number.
    // For settings a damaged or hand-edited store could hold out of range.
    float getFloatForKeyInRange(const std::string& key, float fallback, float low, float high) const;
    double getDoubleForKey(const std::string& key, double fallback = 0.0) const;
    std::string getStringForKey(const std::string& key, const std::string& fallback = "") const;
    std::string getDataForKey(const std::string& key, const std::string& fallback = "") const;
    // The integers of the list stored under `key`, in order; empty when the key is missing or its
    // text is not a JSON list (elements that are not numbers read as 0).
    std::vector<int> getIntegerListForKey(const std::string& key) const;

    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int value);
    void setFloatForKey(const std::string& key, float value);
    void setDoubleForKey(const std::string& key, double value);
    void setStringForKey(const std::string& key, const std::string& value);
    void setDataForKey(const std::string& key, const std::string& value);
    void setIntegerListKey(const std::string& key, const std::vector<int>& values);

private:
    friend class SingletonLifecycle<KRLocalDataManager>;

    KRLocalDataManager();
    ~KRLocalDataManager();
    KRLocalDataManager(const KRLocalDataManager&) = delete;
    KRLocalDataManager& operator=(const KRLocalDataManager&) = delete;

    bool _init();
    void _clear();
    void _finalize();
    void _destroy();

    static KRLocalDataManager* s_pInstance;
};
