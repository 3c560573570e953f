/*
 * Turns a file or a string into numbered lines of checked UTF-8 text. Loading reads the bytes and
 * hands them to the in-memory path, which cuts them at line feeds, validates each line and only
 * then looks in it for control characters. The first problem ends the load with one error. The
 * stored lines are views into the text the object holds, so they last only as long as that buffer
 * stays unchanged. The counting helpers rely on the validity established here and look only at the
 * leading byte of each character.
 */
#include "SourceFile.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace content {

namespace text {

namespace {

// Decodes one code point at `offset`; 0 when the bytes there are not a well-formed sequence
// (overlong forms, surrogates and values past U+10FFFF are refused).
size_t decode(std::string_view text, size_t offset, char32_t* codePoint) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[offset + i]); };
    const size_t left = text.size() - offset;
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    }
    size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (left < length) {
        return 0;
    }
    // Each continuation byte must look like 10xxxxxx and adds six bits. E3 81 82 starts as 3,
    // becomes 0xC1 and ends as 0x3042.
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (byte(i) & 0x3Fu);
    }
    // The lead byte alone cannot rule these out: E0 80 80 decodes to 0, below its minimum of
    // 0x800, and F4 90 80 80 gives 0x110000.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    *codePoint = value;
    return length;
}

}  // namespace

bool isValidUtf8(std::string_view text, size_t* badOffset) {
    size_t offset = 0;
    while (offset < text.size()) {
        char32_t codePoint = 0;
        const size_t length = decode(text, offset, &codePoint);
        if (length == 0) {
            *badOffset = offset;
            return false;
        }
        offset += length;
    }
    return true;
}

size_t countCharacters(std::string_view text) {
    size_t count = 0;
    for (char c : text) {
        // Continuation bytes are skipped, so each character counts once, at its first byte.
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

size_t countCells(std::string_view text) {
    size_t cells = 0;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            cells += 1;
        } else if ((byte & 0xC0) != 0x80) {
            cells += 2;
        }
    }
    return cells;
}

// Needs a `cellsPerLine` above zero, since it is the divisor for any line that is not empty.
size_t countWrappedLines(std::string_view text, size_t cellsPerLine) {
    size_t lines = 0;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        const std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        const size_t cells = countCells(line);
        // Rounds up: 41 cells at 20 per line give (41 + 19) / 20 = 3. An empty line has to be
        // counted apart, because the division would give 0.
        lines += cells == 0 ? 1 : (cells + cellsPerLine - 1) / cellsPerLine;
        if (end == std::string_view::npos) {
            return lines;
        }
        // After a final line feed this equals the text's size; substr accepts that and yields an
        // empty line, which counts as one more.
        start = end + 1;
    }
}

}  // namespace text

namespace {

const char* controlName(char32_t codePoint) {
    switch (codePoint) {
        case 0x00:
            return " (NUL)";
        case 0x09:
            return " (tab; indent with spaces)";
        case 0x0D:
            return " (carriage return)";
        case 0x1B:
            return " (escape)";
        default:
            return "";
    }
}

}  // namespace

bool SourceFile::load(const std::string& path, const std::string& displayName, Diagnostics& diagnostics,
                      bool allowTabs) {
    // Set before anything can fail, because whole() puts this name into the errors below.
    m_name = displayName;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        diagnostics.error(whole(), "cannot read the file");
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // Tested before the string is allocated, so an oversized file is never read into memory.
    if (size < 0 || static_cast<unsigned long long>(size) > kMaxBytes) {
        diagnostics.error(whole(), "the file is too large (more than 64 MiB)");
        return false;
    }
    in.seekg(0, std::ios::beg);
    std::string data(static_cast<size_t>(size), '\0');
    if (!in.read(data.data(), size)) {
        diagnostics.error(whole(), "cannot read the file");
        return false;
    }
    return loadText(std::move(data), displayName, diagnostics, allowTabs);
}

bool SourceFile::loadText(std::string data, const std::string& displayName, Diagnostics& diagnostics,
                          bool allowTabs) {
    m_name = displayName;
    m_text = std::move(data);
    m_lines.clear();
    // Repeated here for callers that pass text directly without going through load.
    if (m_text.size() > kMaxBytes) {
        diagnostics.error(whole(), "the file is too large (more than 64 MiB)");
        return false;
    }
    size_t start = 0;
    if (m_text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        start = 3;
    }
    std::string_view all(m_text);
    int number = 1;
    // The bound includes the size itself, so empty text and text ending in a line feed still get a
    // last, empty piece; the break below ends the loop.
    while (start <= all.size()) {
        size_t end = all.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) {
            end = all.size();
        }
        std::string_view line = all.substr(start, end - start);
        // A carriage return at the very end of the text has no line feed after it, so it stays and
        // is refused as a control character.
        if (!line.empty() && line.back() == '\r' && !last) {
            line.remove_suffix(1);  // a line end written as CR LF
        }
        SourceLine source{number, line};
        size_t bad = 0;
        if (!text::isValidUtf8(line, &bad)) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(line[bad]));
            diagnostics.error(at(source, bad), std::string("the text is not valid UTF-8 (byte ") + byte +
                                                   "); save the file as UTF-8");
            return false;
        }
        for (size_t i = 0; i < line.size(); ++i) {
            const auto byte = static_cast<unsigned char>(line[i]);
            char32_t codePoint = byte;
            if (byte == 0xC2 && i + 1 < line.size()) {
                // U+0080 to U+00BF are C2 followed by the low six bits (valid UTF-8 checked above).
                codePoint = 0x80u | (static_cast<unsigned char>(line[i + 1]) & 0x3Fu);
            }
            // C2 85 gives U+0085 and is refused, while C2 A0 gives U+00A0 and passes. Other bytes
            // from 0x80 up belong to longer characters and are not controls.
            const bool control = (byte < 0x20 && !(byte == '\t' && allowTabs)) || byte == 0x7F ||
                                 (byte == 0xC2 && codePoint <= 0x9F);
            if (control) {
                char name[16];
                std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
                diagnostics.error(at(source, i), std::string("control character ") + name +
                                                     controlName(codePoint) + " in the text");
                return false;
            }
        }
        // "a\n" yields one line, not two. Empty text keeps its single empty line, as the number is
        // still 1.
        if (!(last && line.empty() && number > 1)) {
            m_lines.push_back(source);
        }
        if (last) {
            break;
        }
        start = end + 1;
        ++number;
    }
    return true;
}

Location SourceFile::at(const SourceLine& line, size_t offset) const {
    // Clamped so that an offset past the end points just behind the last character instead of
    // making substr throw.
    offset = std::min(offset, line.text.size());
    return Location{m_name, line.number,
                    static_cast<int>(text::countCharacters(line.text.substr(0, offset))) + 1};
}

}  // namespace content
