/*
 * Gives rendering tests their common ground: a temporary directory, painted sample pictures,
 * comparison with stored reference images and a fixture that draws frames. The fixture starts a
 * shell and runs an empty scene; a test adds nodes to it, calls frame() to step once and read the
 * pixels back, then probes single pixels or passes the image to matchesGolden(). Pixels are
 * handled as four bytes each, row after row.
 */
#include "RenderTestSupport.h"

#include <fstream>
#include <random>
#include <sstream>

namespace rendertest {

TempDir::TempDir() {
    // A random number in the name keeps the directories of test runs going on at the same time
    // apart.
    std::random_device device;
    m_path = std::filesystem::temp_directory_path() / ("kestro-render-" + std::to_string(device()));
    std::filesystem::create_directories(m_path);
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure instead of throwing; an exception leaving a
    // destructor would end the process.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

bool loadPng(const std::string& path, engine::Image& image) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string data = buffer.str();
    return image.initWithPngData(reinterpret_cast<const unsigned char*>(data.data()), data.size(), path);
}

// The coordinates must lie inside the image, since they go straight into the index. In an image
// 640 wide, (2, 1) starts at byte (640 + 2) * 4 = 2568.
Pixel pixelAt(const engine::Image& image, int x, int y) {
    const auto& p = image.getPixels();
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(image.getWidth()) + static_cast<size_t>(x)) * 4;
    return Pixel{p[i], p[i + 1], p[i + 2], p[i + 3]};
}

::testing::AssertionResult matchesGolden(const engine::Image& actual, const std::string& name, int tolerance,
                                         double allowedOutlierShare) {
    std::string reference = std::string(KESTRO_TEST_FIXTURES) + "/render/" + name + ".png";
    const char* update = std::getenv("KESTRO_UPDATE_GOLDEN");
    // Only the exact value 1 switches to writing. The reference is then replaced and the call
    // succeeds without comparing anything.
    if (update != nullptr && std::string(update) == "1") {
        std::filesystem::create_directories(std::filesystem::path(reference).parent_path());
        if (!actual.saveToPngFile(reference)) {
            return ::testing::AssertionFailure() << "cannot write " << reference;
        }
        return ::testing::AssertionSuccess() << "wrote " << reference;
    }
    engine::Image expected;
    if (!loadPng(reference, expected)) {
        return ::testing::AssertionFailure() << "no reference image " << reference;
    }
    std::string actualPath =
        (std::filesystem::temp_directory_path() / ("kestro-actual-" + name + ".png")).string();
    // Equal sizes are a precondition of the loop below, which uses one index for both buffers.
    if (expected.getWidth() != actual.getWidth() || expected.getHeight() != actual.getHeight()) {
        actual.saveToPngFile(actualPath);
        return ::testing::AssertionFailure()
               << "size " << actual.getWidth() << "x" << actual.getHeight() << " differs from the reference "
               << expected.getWidth() << "x" << expected.getHeight() << "; actual in " << actualPath;
    }
    size_t outliers = 0;
    int worst = 0;
    const auto& a = actual.getPixels();
    const auto& e = expected.getPixels();
    for (size_t i = 0; i < a.size(); i += 4) {
        int pixelWorst = 0;
        for (size_t c = 0; c < 4; ++c) {
            // A pixel is judged by its worst channel, so it counts as one outlier however many
            // channels differ. A difference equal to the tolerance still passes.
            pixelWorst =
                std::max(pixelWorst, std::abs(static_cast<int>(a[i + c]) - static_cast<int>(e[i + c])));
        }
        worst = std::max(worst, pixelWorst);
        if (pixelWorst > tolerance) {
            ++outliers;
        }
    }
    // The fraction is dropped: a share of 0.001 of 640 * 1136 = 727040 pixels allows 727. A share
    // that comes to less than one pixel allows none.
    size_t allowed = static_cast<size_t>(allowedOutlierShare * static_cast<double>(a.size() / 4));
    if (outliers > allowed) {
        actual.saveToPngFile(actualPath);
        return ::testing::AssertionFailure()
               << outliers << " pixels differ by more than " << tolerance << " (worst " << worst
               << ", allowed " << allowed << ") from " << reference << "; actual in " << actualPath;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace rendertest

#include "engine/base/AutoreleasePool.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace rendertest {

namespace {

// Calls paint once per pixel with its position and the address of its four bytes. ASSERT_TRUE
// needs a function returning void and leaves only this one, so after a failed save the test is
// marked failed but the caller carries on.
void writePicture(const std::string& path, int size, const std::function<void(int, int, uint8_t*)>& paint) {
    std::vector<uint8_t> pixels(static_cast<size_t>(size * size * 4));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            paint(x, y, &pixels[static_cast<size_t>((y * size + x) * 4)]);
        }
    }
    engine::Image image;
    image.initWithRgbaData(std::move(pixels), size, size, false);
    ASSERT_TRUE(image.saveToPngFile(path));
}

}  // namespace

void writeQuadrantPicture(const std::string& path) {
    writePicture(path, 64, [](int x, int y, uint8_t* p) {
        // The border is tested before the quadrants, so the outermost pixels are yellow all round.
        // The four quadrants differ from one another, which makes a flipped or turned picture
        // show.
        bool border = x == 0 || y == 0 || x == 63 || y == 63;
        bool right = x >= 32, bottom = y >= 32;
        uint8_t rgba[4] = {255, 255, 255, 255};
        if (border) {
            rgba[2] = 0;
        } else if (!right && !bottom) {
            rgba[1] = rgba[2] = 0;
        } else if (right && !bottom) {
            rgba[0] = rgba[2] = 0;
        } else if (!right && bottom) {
            rgba[0] = rgba[1] = 0;
        } else {
            // Only alpha drops to 128; the colour stays at 255 and is not multiplied by it.
            rgba[3] = 128;
        }
        std::copy(rgba, rgba + 4, p);
    });
}

void writeFramePicture(const std::string& path) {
    writePicture(path, 48, [](int x, int y, uint8_t* p) {
        // Bands of 12 pixels split the 48 into nine parts: corners 60, sides 160, centre 255. A
        // side pixel becomes (160, 120, 80).
        bool edgeX = x < 12 || x >= 36, edgeY = y < 12 || y >= 36;
        uint8_t value = edgeX && edgeY ? 60 : (edgeX || edgeY ? 160 : 255);
        p[0] = value;
        p[1] = static_cast<uint8_t>(value * 3 / 4);
        p[2] = static_cast<uint8_t>(value / 2);
        p[3] = 255;
    });
}

void SceneTest::SetUp() {
    // If the shell does not start, the assertion ends SetUp and the test body is skipped, though
    // TearDown still runs.
    ASSERT_TRUE(shell.init(640, 1136));
    scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene);
}

void SceneTest::TearDown() {
    // The director goes first, so the drain also takes in whatever is pooled while it is being
    // destroyed.
    engine::Director::destroyInstance();
    engine::AutoreleasePool::getInstance()->drain();
}

engine::Image SceneTest::frame(const engine::Color4F& clear) {
    // Each call moves the scene on by a sixtieth of a second, so two calls in a row can show
    // different moments of an animation.
    shell.stepFrame(1.0f / 60.0f, clear);
    return shell.getRenderer()->readPixels();
}

}  // namespace rendertest
