// Helpers shared by the rendering tests: a headless shell per test, a temporary directory, and
// comparison of screenshots with reference images kept under tests/fixtures/render/.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/platform/HeadlessShell.h"
#include "engine/render/Image.h"
#include "engine/scene/Scene.h"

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

namespace rendertest {

// Writes a 64 x 64 test picture to `path`: red top-left, green top-right, blue bottom-left and
// half-transparent white bottom-right quadrants, with a one-pixel yellow border.
void writeQuadrantPicture(const std::string& path);
// Writes a 48 x 48 frame picture for nine-slice tests: 12-pixel dark corners, light edges, a
// white centre.
void writeFramePicture(const std::string& path);

// A headless shell and a running scene per test, torn down in the right order (scene and
// director before the GL context).
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Draws one frame and returns the screenshot.
    engine::Image frame(const engine::Color4F& clear = engine::Color4F(0.2f, 0.2f, 0.2f, 1.0f));

    engine::HeadlessShell shell;
    engine::Scene* scene = nullptr;
    TempDir temp;
};

}  // namespace rendertest
