/*
 * Parses KEY=value text into a map and answers lookups from it. The process-wide set is built on
 * first use by loadDefault() and replaced as a whole by loadInstance(). Each parsed set remembers
 * its source path, against which getPath() resolves relative values.
 */
#include "engine/base/Config.h"

#include "engine/base/Log.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace engine {

namespace {

std::string trim(const std::string& text) {
    // The carriage return is included because readFile() opens files in binary mode and so keeps
    // Windows line endings.
    const char* space = " \t\r\n";
    size_t begin = text.find_first_not_of(space);
    if (begin == std::string::npos) {
        return "";
    }
    size_t end = text.find_last_not_of(space);
    return text.substr(begin, end - begin + 1);
}

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return true;
}

Config loadDefault() {
    const char* fromEnv = std::getenv("KESTRO_CONFIG");
    // A variable that is set but empty counts as unset.
    std::string path = (fromEnv && *fromEnv) ? fromEnv : KESTRO_DEFAULT_CONFIG_FILE;
    std::string text;
    if (!readFile(path, text)) {
        logWarning("engine", "settings file %s cannot be read; running without settings", path.c_str());
        return Config();
    }
    return Config::parse(text, path);
}

Config& instance() {
    static Config config = loadDefault();
    return config;
}

}  // namespace

Config& Config::getInstance() {
    return instance();
}

bool Config::loadInstance(const std::string& path) {
    std::string text;
    if (!readFile(path, text)) {
        logError("engine", "settings file %s cannot be read", path.c_str());
        return false;
    }
    // If nothing has used the settings yet, instance() first loads the default file, possibly with
    // its warning, before this overwrites it. References from getInstance() stay valid and see the
    // new values.
    instance() = parse(text, path);
    return true;
}

Config Config::parse(const std::string& text, const std::string& sourcePath) {
    Config config;
    config.m_sourcePath = sourcePath;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::string stripped = trim(line);
        if (stripped.empty() || stripped[0] == '#') {
            continue;
        }
        size_t equals = stripped.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        // Splitting at the first '=' leaves later ones in the value: "A = b=c" stores "b=c" under
        // "A".
        config.m_values[trim(stripped.substr(0, equals))] = trim(stripped.substr(equals + 1));
    }
    return config;
}

std::string Config::get(const std::string& key, const std::string& fallback) const {
    auto it = m_values.find(key);
    return it == m_values.end() ? fallback : it->second;
}

bool Config::has(const std::string& key) const {
    return m_values.count(key) != 0;
}

std::string Config::getPath(const std::string& key) const {
    std::string value = get(key);
    if (value.empty() || value[0] == '/') {
        return value;
    }
    size_t slash = m_sourcePath.rfind('/');
    // With settings in conf/game.cfg, the value keys/a becomes conf/keys/a. A source path without
    // a slash leaves the value unchanged.
    return slash == std::string::npos ? value : m_sourcePath.substr(0, slash + 1) + value;
}

void Config::set(const std::string& key, const std::string& value) {
    m_values[key] = value;
}

}  // namespace engine
