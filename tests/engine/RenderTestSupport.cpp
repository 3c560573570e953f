#include "RenderTestSupport.h"

#include <fstream>
#include <random>
#include <sstream>

namespace rendertest {

TempDir::TempDir() {
    std::random_device device;
    m_path = std::filesystem::temp_directory_path() / ("kestro-render-" + std::to_string(device()));
    std::filesystem::create_directories(m_path);
}

TempDir::~TempDir() {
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

Pixel pixelAt(const engine::Image& image, int x, int y) {
    const auto& p = image.getPixels();
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(image.getWidth()) + static_cast<size_t>(x)) * 4;
    return Pixel{p[i], p[i + 1], p[i + 2], p[i + 3]};
}

::testing::AssertionResult matchesGolden(const engine::Image& actual, const std::string& name, int tolerance,
                                         double allowedOutlierShare) {
    std::string reference = std::string(KESTRO_TEST_FIXTURES) + "/render/" + name + ".png";
    const char* update = std::getenv("KESTRO_UPDATE_GOLDEN");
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
    if (expected.getWidth() != actual.getWidth() || expected.getHeight() != actual.getHeight()) {
        actual.saveToPngFile(actualPath);
        return ::testing::AssertionFailure() << "size " << actual.getWidth() << "x" << actual.getHeight()
                                             << " differs from the reference " << expected.getWidth() << "x"
                                             << expected.getHeight() << "; actual in " << actualPath;
    }
    size_t outliers = 0;
    int worst = 0;
    const auto& a = actual.getPixels();
    const auto& e = expected.getPixels();
    for (size_t i = 0; i < a.size(); i += 4) {
        int pixelWorst = 0;
        for (size_t c = 0; c < 4; ++c) {
            pixelWorst = std::max(pixelWorst, std::abs(static_cast<int>(a[i + c]) - static_cast<int>(e[i + c])));
        }
        worst = std::max(worst, pixelWorst);
        if (pixelWorst > tolerance) {
            ++outliers;
        }
    }
    size_t allowed = static_cast<size_t>(allowedOutlierShare * static_cast<double>(a.size() / 4));
    if (outliers > allowed) {
        actual.saveToPngFile(actualPath);
        return ::testing::AssertionFailure() << outliers << " pixels differ by more than " << tolerance
                                             << " (worst " << worst << ", allowed " << allowed << ") from "
                                             << reference << "; actual in " << actualPath;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace rendertest
