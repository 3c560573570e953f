/*
 * Loads a list of resource paths and answers two questions about it: whether an exact path is
 * listed, and which path belongs to a name without extension. Loading checks each line, keeps the
 * path with its location and records its stem in a map, then sorts the entries. The exact lookup
 * relies on that sorting, the stem lookup on the map. A bad line is reported and reading goes on,
 * so one run shows all the faults of the list.
 */
#include "Manifest.h"

#include "SourceFile.h"

#include <algorithm>
#include <filesystem>

namespace content {

namespace {

bool isResourcePath(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.back() == '/') {
        return false;
    }
    for (char c : path) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '_' || c == '-' || c == '.' || c == '/';
        if (!allowed) {
            return false;
        }
    }
    size_t start = 0;
    // Checks each part between slashes: "bg/sky" gives "bg" and "sky", while "bg//sky" fails on
    // its empty middle part and "bg/../sky" on "..".
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

}  // namespace

bool Manifest::load(const std::string& path, const std::string& displayName, const std::string& what,
                    Diagnostics& diagnostics) {
    m_name = displayName;
    m_entries.clear();
    m_byStem.clear();
    m_loaded = false;
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored)) {
        diagnostics.error(Location{displayName, 0, 0},
                          "the " + what + " manifest is missing: the " + what +
                              " build writes it, one line per file it makes (path first)");
        return false;
    }
    SourceFile file;
    if (!file.load(path, displayName, diagnostics, true)) {
        return false;
    }
    // The diagnostics may already hold errors from other sources, so success is judged by whether
    // the count grew during this load.
    const size_t errorsBefore = diagnostics.errorCount();
    std::map<std::string, Location> seen;
    for (const SourceLine& line : file.lines()) {
        const size_t first = line.text.find_first_not_of(" \t");
        if (first == std::string_view::npos || line.text[first] == '#') {
            continue;
        }
        const size_t end = line.text.find_first_of(" \t", first);
        const std::string token(line.text.substr(first, end == std::string_view::npos ? end : end - first));
        const Location where = file.at(line, first);
        if (!isResourcePath(token)) {
            diagnostics.error(where, "'" + token +
                                         "' is not a resource path (a relative path of ASCII letters, "
                                         "digits, '_', '-', '.' and '/')");
            continue;
        }
        if (auto found = seen.find(token); found != seen.end()) {
            diagnostics.error(
                where, token + " is listed twice (first at line " + std::to_string(found->second.line) + ")");
            continue;
        }
        seen.emplace(token, where);
        m_entries.push_back({token, where});
        const size_t slash = token.rfind('/');
        const size_t dot = token.rfind('.');
        // A dot counts as the start of an extension only after the last slash: "bg/harbor_day.png"
        // gives "bg/harbor_day", but "bg.v2/sky" stays whole.
        const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                     ? token.substr(0, dot)
                                     : token;
        // The stem keeps the first path it was given, so "bg/sky.png" followed by "bg/sky.jpg" is
        // an error that names both.
        auto [it, added] = m_byStem.emplace(stem, token);
        if (!added) {
            diagnostics.error(where, token + " and " + it->second +
                                         " would both answer to the same name; keep one of them");
        }
    }
    std::sort(m_entries.begin(), m_entries.end(),
              [](const Entry& a, const Entry& b) { return a.path < b.path; });
    m_loaded = diagnostics.errorCount() == errorsBefore;
    return m_loaded;
}

const std::string* Manifest::find(const std::string& folder, const std::string& stem) const {
    auto found = m_byStem.find(folder + "/" + stem);
    return found == m_byStem.end() ? nullptr : &found->second;
}

bool Manifest::contains(const std::string& path) const {
    // The comparison must be the one load() sorted with. It looks at the path alone, so the empty
    // location of the probe does not matter.
    return std::binary_search(m_entries.begin(), m_entries.end(), Entry{path, {}},
                              [](const Entry& a, const Entry& b) { return a.path < b.path; });
}

}  // namespace content
