// Helpers shared by the rendering tests: a headless shell per test, a temporary directory, and
// comparison of screenshots with reference images kept under tests/fixtures/render/.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/platform/HeadlessShell.h"
#include "engine/render/Image.h"

namespace rendertest {

// A temporary directory removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Loads a PNG file into an image (not premultiplied); false when unreadable.
bool loadPng(const std::string& path, engine::Image& image);

// Compares `actual` with tests/fixtures/render/<name>.png: every channel of every pixel within
// `tolerance`, except at most `allowedOutliers` pixels (the rounding of Mesa's rasteriser at
// edges). With KESTRO_UPDATE_GOLDEN=1 in the environment the reference is (re)written instead.
// On a mismatch the actual image is written beside the test's temporary files and named in the
// failure message.
::testing::AssertionResult matchesGolden(const engine::Image& actual, const std::string& name,
                                         int tolerance = 12, double allowedOutlierShare = 0.002);

// The RGBA value at (x, y), rows counted from the top.
struct Pixel {
    int r, g, b, a;
};
Pixel pixelAt(const engine::Image& image, int x, int y);

}  // namespace rendertest
