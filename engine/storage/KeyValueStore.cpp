/*
 * Keeps text values under text keys in a map and mirrors the whole map in one file. Loading runs
 * from reload to decode, which takes the file's bytes entirely or not at all. Each setter turns
 * its value into text and hands it to store, which changes the map and then has save encode and
 * rewrite everything; getters read just the map. Numbers go through from_chars, to_chars and
 * to_string rather than streams, and a text that does not convert completely yields the caller's
 * fallback.
 */
#include "engine/storage/KeyValueStore.h"

#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace engine {

namespace {

const char* const kFileName = "settings.kv";
// decode compares this line in full, newline included, so changing it makes existing files count
// as damaged.
const char* const kMagic = "kestro-kv 1\n";

// File layout: the magic line, then for each entry "<key length> <value length>\n<key><value>",
// then "end <entry count> <FNV-1a 64 of everything before this line, hex>\n".
uint64_t fnv1a(const char* data, size_t size) {
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i) {
        // The cast matters where char is signed: a byte such as 0xE9 would otherwise sign-extend
        // and flip the upper bits of the hash. The multiplication wraps modulo 2^64, which is well
        // defined for unsigned types.
        hash ^= static_cast<unsigned char>(data[i]);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Reads a decimal or hex number ending at `terminator`; advances `offset` past the terminator.
bool readNumber(const std::string& bytes, size_t& offset, char terminator, uint64_t& value, int base = 10) {
    size_t end = bytes.find(terminator, offset);
    // The largest uint64_t has 20 decimal digits, so a longer field cannot have come from encode.
    // An empty field is refused as well.
    if (end == std::string::npos || end == offset || end - offset > 20) {
        return false;
    }
    auto result = std::from_chars(bytes.data() + offset, bytes.data() + end, value, base);
    // Digits must reach right up to the terminator: "12x" stops early and fails, as does a value
    // too large for 64 bits. On failure `offset` stays where it was.
    if (result.ec != std::errc() || result.ptr != bytes.data() + end) {
        return false;
    }
    offset = end + 1;
    return true;
}

// Succeeds only if the whole text is one number that fits T, so "12abc", " 12" and an empty text
// fail.
template <typename T>
bool parseNumber(const std::string& text, T& value) {
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

template <typename T>
std::string formatNumber(T value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the length comes from the returned pointer.
    return std::string(buffer, result.ptr);
}

}  // namespace

KeyValueStore* KeyValueStore::getInstance() {
    static KeyValueStore instance;
    return &instance;
}

KeyValueStore::KeyValueStore() {
    reload();
}

std::string KeyValueStore::getFilePath() const {
    return FileUtils::getInstance()->getWritablePath() + kFileName;
}

// An entry with key "a" and value "12" becomes "1 2\na12". The lengths come first, so keys and
// values may hold spaces, newlines or zero bytes without escaping.
std::string KeyValueStore::encode(const std::map<std::string, std::string>& values) {
    std::string bytes = kMagic;
    for (const auto& [key, value] : values) {
        bytes += std::to_string(key.size()) + " " + std::to_string(value.size()) + "\n";
        bytes += key;
        bytes += value;
    }
    // The longest trailer is 4 + 20 + 1 + 16 + 1 = 42 characters, which fits. The hash covers the
    // magic line and the entries, but not the trailer itself.
    char trailer[64];
    std::snprintf(trailer, sizeof trailer, "end %zu %016llx\n", values.size(),
                  static_cast<unsigned long long>(fnv1a(bytes.data(), bytes.size())));
    return bytes + trailer;
}

bool KeyValueStore::decode(const std::string& bytes, std::map<std::string, std::string>& values,
                           std::string& reason) {
    values.clear();
    // Leaves the map empty on failure, so a caller never sees the entries read before the damage.
    auto fail = [&](const char* what, size_t offset) {
        reason = std::string(what) + " at offset " + std::to_string(offset);
        values.clear();
        return false;
    };
    const size_t magicSize = std::strlen(kMagic);
    if (bytes.compare(0, magicSize, kMagic) != 0) {
        return fail("unknown header", 0);
    }
    size_t offset = magicSize;
    while (true) {
        // An entry starts with a digit, so "end " here can only be the trailer. The same text
        // inside a key or value is stepped over by its length and never tested.
        if (bytes.compare(offset, 4, "end ") == 0) {
            size_t trailerStart = offset;
            offset += 4;
            uint64_t count = 0;
            uint64_t checksum = 0;
            if (!readNumber(bytes, offset, ' ', count) || !readNumber(bytes, offset, '\n', checksum, 16)) {
                return fail("bad trailer", trailerStart);
            }
            if (offset != bytes.size()) {
                return fail("bytes after the trailer", offset);
            }
            // The count is compared with the map's size, so a file that repeats a key fails here
            // even if its hash is right: three entries with two distinct keys give 3 against 2.
            if (count != values.size() || checksum != fnv1a(bytes.data(), trailerStart)) {
                return fail("checksum mismatch", trailerStart);
            }
            return true;
        }
        size_t entryStart = offset;
        uint64_t keySize = 0;
        uint64_t valueSize = 0;
        if (!readNumber(bytes, offset, ' ', keySize) || !readNumber(bytes, offset, '\n', valueSize)) {
            return fail(offset >= bytes.size() ? "truncated file" : "bad entry header", entryStart);
        }
        // Both checks subtract from what remains instead of adding the sizes, since a huge size in
        // a damaged header could wrap the sum. The second subtraction cannot go below zero because
        // the first test has already bounded keySize.
        if (keySize > bytes.size() - offset || valueSize > bytes.size() - offset - keySize) {
            return fail("truncated entry", entryStart);
        }
        std::string key = bytes.substr(offset, keySize);
        values[key] = bytes.substr(offset + keySize, valueSize);
        offset += keySize + valueSize;
    }
}

// Discards what is in memory first, so values that an earlier save failed to write are lost here.
void KeyValueStore::reload() {
    m_values.clear();
    std::string path = getFilePath();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return;  // a fresh install has no file yet
    }
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, n);
    }
    // fread returns 0 both at the end of the file and on an error; ferror tells them apart, and it
    // has to be asked before the file is closed.
    bool readError = std::ferror(file) != 0;
    std::fclose(file);
    std::string reason;
    if (readError) {
        reason = "read error";
    } else if (decode(bytes, m_values, reason)) {
        return;
    }
    // Moving the file away keeps the next save from overwriting the damaged content.
    std::string aside = path + ".damaged";
    bool kept = std::rename(path.c_str(), aside.c_str()) == 0;
    logWarning(
        "engine", "key-value file %s is damaged (%s); %s%s, starting empty", path.c_str(), reason.c_str(),
        kept ? "kept it as " : "could not move it aside: ", kept ? aside.c_str() : std::strerror(errno));
}

// The pointer refers into m_values and goes stale when that key is deleted or the store is
// reloaded.
const std::string* KeyValueStore::find(const std::string& key) const {
    auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : &it->second;
}

void KeyValueStore::store(const std::string& key, std::string value) {
    m_values[key] = std::move(value);
    save();
}

void KeyValueStore::save() const {
    // The path is asked for on every write. After a change of the writable directory, call reload
    // before any setter, or the old directory's values are written into the new one.
    std::string path = getFilePath();
    if (!FileUtils::getInstance()->writeDataToFile(encode(m_values), path)) {
        logError("engine", "key-value file %s not updated; the change lasts until exit", path.c_str());
    }
}

// Accepts whole numbers besides the two words: "0" is false, "7" is true, while "yes" and "1.5"
// give the fallback.
bool KeyValueStore::getBoolForKey(const std::string& key, bool fallback) const {
    const std::string* text = find(key);
    if (!text) {
        return fallback;
    }
    if (*text == "true") {
        return true;
    }
    if (*text == "false") {
        return false;
    }
    long long number = 0;
    return parseNumber(*text, number) ? number != 0 : fallback;
}

int KeyValueStore::getIntegerForKey(const std::string& key, int fallback) const {
    const std::string* text = find(key);
    int value = 0;
    // "3000000000" does not fit an int and "2.5" is not consumed whole, so both give the fallback.
    // A float stored as 2.0 is written as "2" and does read back as 2.
    return text && parseNumber(*text, value) ? value : fallback;
}

float KeyValueStore::getFloatForKey(const std::string& key, float fallback) const {
    const std::string* text = find(key);
    float value = 0.0f;
    return text && parseNumber(*text, value) ? value : fallback;
}

double KeyValueStore::getDoubleForKey(const std::string& key, double fallback) const {
    const std::string* text = find(key);
    double value = 0.0;
    return text && parseNumber(*text, value) ? value : fallback;
}

// Returns the stored text whatever setter wrote it, so an integer 5 reads as "5".
std::string KeyValueStore::getStringForKey(const std::string& key, const std::string& fallback) const {
    const std::string* text = find(key);
    return text ? *text : fallback;
}

std::string KeyValueStore::getDataForKey(const std::string& key, const std::string& fallback) const {
    return getStringForKey(key, fallback);
}

void KeyValueStore::setBoolForKey(const std::string& key, bool value) {
    store(key, value ? "true" : "false");
}

void KeyValueStore::setIntegerForKey(const std::string& key, int value) {
    store(key, std::to_string(value));
}

// Shortest texts that read back to the same float and double.
void KeyValueStore::setFloatForKey(const std::string& key, float value) {
    store(key, formatNumber(value));
}

void KeyValueStore::setDoubleForKey(const std::string& key, double value) {
    store(key, formatNumber(value));
}

void KeyValueStore::setStringForKey(const std::string& key, const std::string& value) {
    store(key, value);
}

void KeyValueStore::setDataForKey(const std::string& key, const std::string& value) {
    store(key, value);
}

void KeyValueStore::deleteValueForKey(const std::string& key) {
    // Deleting a missing key leaves the file alone.
    if (m_values.erase(key) != 0) {
        save();
    }
}

}  // namespace engine
