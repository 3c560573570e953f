/*
 * Works in two passes: the first only checks the shape and returns the text as it came on any
 * mismatch, so the second can read the character after a "%" without a bounds check.
 */
#include "data/MessageFormat.h"

std::string formatMessage(const std::string& text, int value) {
    // First pass: the text must have exactly one "%d" and only "%%" besides.
    int conversions = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            continue;
        }
        if (i + 1 >= text.size()) {
            return text;
        }
        const char next = text[i + 1];
        if (next == 'd') {
            ++conversions;
        } else if (next != '%') {
            return text;
        }
        ++i;
    }
    if (conversions != 1) {
        return text;
    }
    std::string out;
    // Eleven characters hold the longest int, "-2147483648", so appending never reallocates.
    out.reserve(text.size() + 11);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        out += text[i + 1] == 'd' ? std::to_string(value) : std::string(1, '%');
        ++i;
    }
    return out;
}
