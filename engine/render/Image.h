#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// A decoded picture in memory: 8-bit RGBA rows from top to bottom. PNG files are decoded with
// libpng; any colour type, bit depth or interlacing is turned into RGBA.
class Image {
public:
    // Decodes PNG bytes. On failure (not a PNG, truncated, damaged) returns false, leaves the
    // image empty and writes one line on standard error naming `nameForMessages`.
    bool initWithPngData(const unsigned char* data, size_t size, const std::string& nameForMessages);

    // Takes RGBA pixels (rows from top to bottom) of the given size; `premultiplied` says
    // whether the colour channels are already multiplied by alpha.
    void initWithRgbaData(std::vector<uint8_t> pixels, int width, int height, bool premultiplied);

    // Multiplies the colour channels by alpha (once; later calls do nothing).
    void premultiplyAlpha();

    // Writes the image as an RGBA PNG file. The pixels are written as they are held (a
    // premultiplied image is written premultiplied). Returns false with one line on standard
    // error when the file cannot be written.
    bool saveToPngFile(const std::string& path) const;

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    bool isEmpty() const { return m_pixels.empty(); }
    bool isPremultiplied() const { return m_premultiplied; }
    const std::vector<uint8_t>& getPixels() const { return m_pixels; }
    std::vector<uint8_t>& getPixels() { return m_pixels; }

private:
    std::vector<uint8_t> m_pixels;
    int m_width = 0;
    int m_height = 0;
    bool m_premultiplied = false;
};

}  // namespace engine
