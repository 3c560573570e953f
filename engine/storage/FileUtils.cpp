/*
 * Resolves resource names to full paths, reads whole resources, and replaces files in a writable
 * directory through a temporary file and a rename. One process-wide instance holds the resource
 * root, the search paths and the writable path. Non-empty folders are stored with a trailing
 * slash, so paths are built by plain concatenation. Reads resolve their argument first, while
 * writes and removals use the path exactly as given.
 */
#include "engine/storage/FileUtils.h"

#include "engine/base/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace engine {

namespace {

std::string withTrailingSlash(std::string path) {
    // An empty path stays empty: adding a slash would turn it into "/", the root of the file
    // system.
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

bool isAbsolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

bool isRegularFile(const std::string& path) {
    struct stat info;
    // stat follows symbolic links, so a link to a regular file counts, while a directory does not.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string defaultWritablePath() {
    // A variable that is set but empty counts as unset here and below. This one names the folder
    // itself, so no "kestro/" is added to it.
    if (const char* dir = std::getenv("KESTRO_WRITABLE_DIR"); dir && *dir) {
        return withTrailingSlash(dir);
    }
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return withTrailingSlash(xdg) + "kestro/";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return withTrailingSlash(home) + ".local/share/kestro/";
    }
    return "./kestro/";
}

bool writeAll(int fd, const std::string& data) {
    size_t written = 0;
    while (written < data.size()) {
        // write may take fewer bytes than offered, so each pass continues after those already
        // written; an interrupted call is simply repeated.
        ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

FileUtils* FileUtils::getInstance() {
    static FileUtils instance;
    return &instance;
}

FileUtils::FileUtils() {
    const char* root = std::getenv("KESTRO_RESOURCE_DIR");
    m_resourceRoot = withTrailingSlash((root && *root) ? root : KESTRO_DEFAULT_RESOURCE_DIR);
}

void FileUtils::setResourceRoot(const std::string& root) {
    m_resourceRoot = withTrailingSlash(root);
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    m_searchPaths.clear();
    for (const std::string& path : paths) {
        addSearchPath(path);
    }
}

void FileUtils::addSearchPath(const std::string& path) {
    m_searchPaths.push_back(withTrailingSlash(path));
}

std::string FileUtils::fullPathForFilename(const std::string& path) const {
    if (isAbsolute(path)) {
        return path;
    }
    for (const std::string& search : m_searchPaths) {
        // With root "/r/", search path "hd/" and path "a.png" the candidate is "/r/hd/a.png". An
        // empty search path stands for the resource root itself.
        std::string candidate = (isAbsolute(search) ? search : m_resourceRoot + search) + path;
        if (isRegularFile(candidate)) {
            return candidate;
        }
    }
    return m_resourceRoot + path;
}

bool FileUtils::isFileExist(const std::string& path) const {
    return isRegularFile(fullPathForFilename(path));
}

std::string FileUtils::getDataFromFile(const std::string& path) const {
    std::string fullPath = fullPathForFilename(path);
    // The resolved path may be the unchecked fallback under the resource root, or name a
    // directory.
    if (!isRegularFile(fullPath)) {
        return std::string();
    }
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) {
        return std::string();
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

const std::string& FileUtils::getWritablePath() {
    // Empty means not chosen yet, so a path set before the first call keeps the default folder
    // from being created.
    if (m_writablePath.empty()) {
        setWritablePath(defaultWritablePath());
    }
    return m_writablePath;
}

void FileUtils::setWritablePath(const std::string& path) {
    m_writablePath = withTrailingSlash(path);
    if (!createDirectories(m_writablePath)) {
        logError("engine", "writable directory %s cannot be created: %s", m_writablePath.c_str(),
                 std::strerror(errno));
    }
}

bool FileUtils::writeDataToFile(const std::string& data, const std::string& fullPath) const {
    // One temporary name per target: a leftover from a killed process is simply overwritten.
    std::string temporary = fullPath + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        logError("engine", "cannot write %s: %s", temporary.c_str(), std::strerror(errno));
        return false;
    }
    // The data must reach the disk before the rename, or a crash could leave the new name on
    // incomplete content.
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    int savedErrno = errno;
    // close comes first in the expression so that the descriptor is released even when writing
    // failed.
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        logError("engine", "cannot write %s: %s", temporary.c_str(), std::strerror(savedErrno));
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), fullPath.c_str()) != 0) {
        logError("engine", "cannot replace %s: %s", fullPath.c_str(), std::strerror(errno));
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself becomes durable only once the directory entry is on disk.
    size_t slash = fullPath.find_last_of('/');
    // Keeping the slash makes "/save" give "/" rather than an empty name.
    std::string directory = slash == std::string::npos ? "." : fullPath.substr(0, slash + 1);
    int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool FileUtils::removeFile(const std::string& fullPath) const {
    return ::unlink(fullPath.c_str()) == 0;
}

bool FileUtils::createDirectories(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    std::string partial;
    size_t position = 0;
    while (position != std::string::npos) {
        // Searching from position + 1 skips a leading slash. "/a/b" makes "/a", then finds no
        // further slash and makes the whole path.
        size_t slash = path.find('/', position + 1);
        partial = path.substr(0, slash);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
            return false;
        }
        position = slash;
    }
    struct stat info;
    // EEXIST is also reported when a regular file has the name, so only this check proves that a
    // directory is there.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace engine
