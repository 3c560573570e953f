// The message keys the game's code and layouts name: every "MS_..." string literal.
#include "ContentCompiler.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace content {

namespace {

// Decides where a key ends: the first character outside A-Z, 0-9 and '_' stops it, so a literal
// with a lower-case letter in it is not taken as a key.
bool isKeyCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Matches plain text without parsing C++ or JSON, so a quoted key inside a comment counts too.
void scanText(const std::string& text, const std::string& file, std::map<std::string, Location>& keys) {
    int line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i + 4 < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
            continue;
        }
        if (text[i] != '"' || text.compare(i + 1, 3, "MS_") != 0) {
            continue;
        }
        size_t end = i + 4;
        while (end < text.size() && isKeyCharacter(text[end])) {
            ++end;
        }
        // A whole literal holding a key, not the bare prefix "MS_" that code tests keys with.
        if (end < text.size() && text[end] == '"' && end > i + 4) {
            // emplace leaves an existing entry alone, so the first place found wins. i - lineStart
            // is the quote's column from 0, and + 2 gives the column of the M from 1: a quote that
            // opens its line gives 2.
            keys.emplace(text.substr(i + 1, end - i - 1),
                         Location{file, line, static_cast<int>(i - lineStart) + 2});
        }
    }
}

}  // namespace

std::vector<UsedKey> scanMessageKeys(const std::vector<std::string>& dirs) {
    namespace fs = std::filesystem;
    std::map<std::string, Location> keys;
    for (const std::string& dir : dirs) {
        std::error_code failure;
        std::vector<fs::path> files;
        // With the error_code overloads a folder that cannot be read ends the walk instead of
        // throwing.
        for (fs::recursive_directory_iterator it(dir, failure), end; !failure && it != end;
             it.increment(failure)) {
            const fs::path& path = it->path();
            const std::string extension = path.extension().string();
            if (it->is_regular_file() && (extension == ".cpp" || extension == ".h" || extension == ".json")) {
                files.push_back(path);
            }
        }
        // Directory iteration has no fixed order; sorting keeps a key's reported first place the
        // same from run to run.
        std::sort(files.begin(), files.end());
        for (const fs::path& path : files) {
            std::ifstream in(path, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            scanText(text, path.string(), keys);
        }
    }
    std::vector<UsedKey> out;
    for (const auto& [key, where] : keys) {
        out.push_back({key, where});
    }
    return out;
}

}  // namespace content
