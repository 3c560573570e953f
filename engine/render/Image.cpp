/*
 * Moves pictures between PNG data and a plain RGBA byte buffer with libpng's simplified API.
 * Reading goes in two steps, header first and pixels second, so the size can be checked before the
 * buffer is allocated. The premultiplied flag travels with the pixels: decoding clears it,
 * initWithRgbaData() takes it from the caller, and premultiplyAlpha() uses it to avoid multiplying
 * twice.
 */
#include "engine/render/Image.h"

#include "engine/base/Log.h"

#include <png.h>

#include <cstring>

namespace engine {

namespace {

// Pictures beyond this size are refused before any memory is taken for them: a damaged header
// must not make the decoder ask for gigabytes.
constexpr png_uint_32 kMaxSide = 8192;

}  // namespace

bool Image::initWithPngData(const unsigned char* data, size_t size, const std::string& nameForMessages) {
    // Clearing first means every failure return below leaves an empty image, even when the object
    // held a picture before.
    m_pixels.clear();
    m_width = m_height = 0;
    m_premultiplied = false;
    if (data == nullptr || size == 0) {
        logError("engine", "image %s is empty", nameForMessages.c_str());
        return false;
    }
    png_image image;
    // libpng requires the structure to be zeroed and its version set before the first call.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        logError("engine", "image %s is not a readable PNG (%s)", nameForMessages.c_str(), image.message);
        png_image_free(&image);
        return false;
    }
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
        logError("engine", "image %s has an unsupported size %ux%u", nameForMessages.c_str(), image.width,
                 image.height);
        png_image_free(&image);
        return false;
    }
    // PNG_IMAGE_SIZE depends on the format, so this must come before the allocation. A 100 x 50
    // picture then takes 100 * 50 * 4 = 20000 bytes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, top row first.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        logError("engine", "image %s is damaged (%s)", nameForMessages.c_str(), image.message);
        png_image_free(&image);
        return false;
    }
    m_width = static_cast<int>(image.width);
    m_height = static_cast<int>(image.height);
    m_pixels = std::move(pixels);
    png_image_free(&image);
    return true;
}

// The buffer must hold width * height * 4 bytes, because saveToPngFile() reads as many as the
// stored size implies.
void Image::initWithRgbaData(std::vector<uint8_t> pixels, int width, int height, bool premultiplied) {
    m_pixels = std::move(pixels);
    m_width = width;
    m_height = height;
    m_premultiplied = premultiplied;
}

void Image::premultiplyAlpha() {
    if (m_premultiplied) {
        return;
    }
    // Alpha itself is left alone. Adding 127 rounds to nearest: colour 100 with alpha 127 gives
    // (12700 + 127) / 255 = 50, where plain division would give 49.
    for (size_t i = 0; i + 3 < m_pixels.size(); i += 4) {
        unsigned alpha = m_pixels[i + 3];
        for (size_t c = 0; c < 3; ++c) {
            // Rounded division by 255.
            m_pixels[i + c] = static_cast<uint8_t>((m_pixels[i + c] * alpha + 127) / 255);
        }
    }
    m_premultiplied = true;
}

bool Image::saveToPngFile(const std::string& path) const {
    if (m_pixels.empty()) {
        logError("engine", "no pixels to write to %s", path.c_str());
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(m_width);
    image.height = static_cast<png_uint_32>(m_height);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, m_pixels.data(), 0, nullptr)) {
        logError("engine", "cannot write image %s (%s)", path.c_str(), image.message);
        png_image_free(&image);
        return false;
    }
    return true;
}

}  // namespace engine
