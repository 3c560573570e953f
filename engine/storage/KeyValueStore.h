#pragma once

#include <map>
#include <string>

namespace engine {

// The persistent key-value store (the player's preferences): typed values under text keys, kept
// in the file "settings.kv" of the writable directory.
//
// Every set rewrites the file at once with an atomic, durable write (FileUtils::writeDataToFile),
// so that a crash at any moment leaves either the old or the new content. A file that is
// truncated or damaged is never trusted: the store starts empty, renames the damaged file to
// "settings.kv.damaged" (replacing an older one) and says so in one line on standard error.
//
// Values are kept as text; a getter converts, and gives its default when the key is missing or
// its text does not convert to the asked kind. Main thread only.
class KeyValueStore {
public:
    // The process-wide store, loaded from the writable directory on first use; never null.
    static KeyValueStore* getInstance();

    bool getBoolForKey(const std::string& key, bool fallback = false) const;
    int getIntegerForKey(const std::string& key, int fallback = 0) const;
    float getFloatForKey(const std::string& key, float fallback = 0.0f) const;
    double getDoubleForKey(const std::string& key, double fallback = 0.0) const;
    std::string getStringForKey(const std::string& key, const std::string& fallback = "") const;
    // Raw bytes (any content, zero bytes included).
    std::string getDataForKey(const std::string& key, const std::string& fallback = "") const;

    // Setters store the value in memory and write the file; a failed write keeps the value in
    // memory for this run and is reported on standard error.
    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int value);
    void setFloatForKey(const std::string& key, float value);
    void setDoubleForKey(const std::string& key, double value);
    void setStringForKey(const std::string& key, const std::string& value);
    void setDataForKey(const std::string& key, const std::string& value);

    bool hasKey(const std::string& key) const { return m_values.count(key) != 0; }
    void deleteValueForKey(const std::string& key);

    // Reads the file of the current writable directory again (after tests change the directory).
    void reload();
    // Full path of the store's file.
    std::string getFilePath() const;

    // The file format, exposed for tests of damaged files. Decoding fails (false, with a reason
    // naming the byte offset) on any truncation, garbage or checksum mismatch.
    static std::string encode(const std::map<std::string, std::string>& values);
    static bool decode(const std::string& bytes, std::map<std::string, std::string>& values,
                       std::string& reason);

private:
    KeyValueStore();
    const std::string* find(const std::string& key) const;
    void store(const std::string& key, std::string value);
    void save() const;

    std::map<std::string, std::string> m_values;
};

}  // namespace engine
