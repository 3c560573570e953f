// The lists of what the art and sound builds make: one output per line, its resource path first
// (for example "bg/harbor_day.png"), whatever follows on the line belongs to the build that wrote
// it, '#' starts a comment line.
#pragma once

#include "Diagnostics.h"

#include <map>
#include <string>
#include <vector>

namespace content {

class Manifest {
public:
    struct Entry {
        std::string path;  // "bg/harbor_day.png"
        Location where;
    };

    // Reads the manifest at `path`, named `displayName` in diagnostics; `what` names it in the
    // message of a missing file ("art", "sound"). False with errors when the file is missing or a
    // line holds a path that cannot be a resource path (absolute, "..", characters other than
    // ASCII letters, digits, '_', '-', '.' and '/') or a path made twice.
    bool load(const std::string& path, const std::string& displayName, const std::string& what,
              Diagnostics& diagnostics);

    bool isLoaded() const { return m_loaded; }
    const std::string& name() const { return m_name; }
    // Every entry, in byte order of the paths.
    const std::vector<Entry>& entries() const { return m_entries; }
    // The path of the output "<folder>/<stem>.<any extension>", or nullptr.
    const std::string* find(const std::string& folder, const std::string& stem) const;
    bool contains(const std::string& path) const;

private:
    bool m_loaded = false;
    std::string m_name;
    std::vector<Entry> m_entries;
    std::map<std::string, std::string> m_byStem;  // "bg/harbor_day" -> "bg/harbor_day.png"
};

}  // namespace content
