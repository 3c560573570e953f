#pragma once

#include <map>
#include <string>

namespace engine {

// Settings of the build (pass phrases, consumer keys, hosts, identity), read once from a
// "KEY=value" file. The file is the one named by the environment variable KESTRO_CONFIG, or
// else the build's generated settings file. Secrets are never logged by this class.
class Config {
public:
    // The process-wide settings, loaded on first use. A missing or unreadable file gives an
    // empty set and one line on standard error.
    static Config& getInstance();

    // Replaces the process-wide settings with those of `path` (tests, tools). Returns false
    // and keeps the current settings when the file cannot be read.
    static bool loadInstance(const std::string& path);

    // Parses "KEY=value" lines; blank lines and lines starting with '#' are skipped, and so is
    // any line without '='. Later duplicates win. `sourcePath` names the file the text came
    // from, against which getPath resolves relative paths.
    static Config parse(const std::string& text, const std::string& sourcePath = "");

    // The value of `key`, or `fallback` when the key is absent.
    std::string get(const std::string& key, const std::string& fallback = "") const;
    bool has(const std::string& key) const;
    // The value of `key` as a file path: a relative value is taken relative to the folder of
    // the settings file it came from. "" when the key is absent or empty.
    std::string getPath(const std::string& key) const;
    void set(const std::string& key, const std::string& value);

private:
    std::map<std::string, std::string> m_values;
    std::string m_sourcePath;  // the file the settings were read from, "" when parsed from text
};

}  // namespace engine
