// engine/storage: what the game keeps and reads outside memory: file utilities (package
// resources, the writable directory, atomic file writes), the JSON item tree (parsed with cJSON)
// and the persistent key-value store. Depends on engine/base (diagnostics), cJSON and the POSIX
// file calls; knows nothing of the game.
#pragma once

#include <string>
#include <vector>

namespace engine {

// The file system as the game sees it: read-only package resources under a resource root (with
// optional search paths in front of it) and one writable directory for everything the game keeps.
//
// Main thread only. Paths handed out are plain strings; nothing is cached between calls.
class FileUtils {
public:
    // The process-wide instance, created on first use; never null.
    static FileUtils* getInstance();

    // Folder of the package resources (a trailing "/" is added when missing). Default: the
    // environment variable KESTRO_RESOURCE_DIR, else the build's resource folder.
    void setResourceRoot(const std::string& root);
    const std::string& getResourceRoot() const { return m_resourceRoot; }

    // Folders tried, in order, before the resource root itself when a relative path is resolved;
    // relative search paths are taken under the resource root.
    void setSearchPaths(const std::vector<std::string>& paths);
    void addSearchPath(const std::string& path);
    const std::vector<std::string>& getSearchPaths() const { return m_searchPaths; }

    // The full path of a resource: an absolute path stays as it is; a relative one is the first
    // existing candidate among the search paths, else the resource root followed by the path
    // (which may not exist).
    std::string fullPathForFilename(const std::string& path) const;
    bool isFileExist(const std::string& path) const;

    // Whole content of a resource (resolved as above). Empty when the file is missing or cannot
    // be read; missing files are normal (optional package files), so nothing is printed.
    std::string getDataFromFile(const std::string& path) const;

    // The writable directory, always ending in "/", created on first use. Default: the
    // environment variable KESTRO_WRITABLE_DIR, else $XDG_DATA_HOME/kestro/, else
    // ~/.local/share/kestro/. Tests point it at a temporary directory.
    const std::string& getWritablePath();
    void setWritablePath(const std::string& path);

    // Replaces `fullPath` with `data` so that a crash at any moment leaves either the old or the
    // new content: writes a temporary file beside it, flushes it to disk, renames it over the
    // old file and flushes the directory. Returns false (one line on standard error, the old
    // file untouched) when any step fails.
    bool writeDataToFile(const std::string& data, const std::string& fullPath) const;

    // Removes a file; false when it could not be removed (for example when it did not exist).
    bool removeFile(const std::string& fullPath) const;

    // Creates a directory and its missing parents; true when it exists afterwards.
    static bool createDirectories(const std::string& path);

private:
    FileUtils();

    std::string m_resourceRoot;
    std::vector<std::string> m_searchPaths;
    std::string m_writablePath;
};

}  // namespace engine
