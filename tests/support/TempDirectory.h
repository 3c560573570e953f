// Test support: a fresh temporary directory, removed with everything in it at scope exit.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kestro_test {

class TempDirectory {
public:
    TempDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestro-test-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        m_path = made ? std::string(made) + "/" : std::string();
    }
    ~TempDirectory() {
        if (!m_path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    // The directory, ending in "/"; empty if it could not be made.
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace kestro_test
