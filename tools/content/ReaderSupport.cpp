/*
 * Small parsers shared by the source readers: they split a line into words, check numbers, names
 * and labels, and cut a two-language text at its bar. They report no errors themselves but return
 * a failure value, and the offsets they give let the caller point at the exact place.
 */
#include "Readers_internal.h"

#include <cstdlib>

namespace content {

std::vector<Word> splitWords(std::string_view text, size_t baseOffset) {
    std::vector<Word> words;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        // A '#' starts a comment just at the beginning of a word, so "a#b" stays one word.
        if (text[i] == '#') {
            break;
        }
        const size_t start = i;
        while (i < text.size() && text[i] != ' ') {
            ++i;
        }
        // The word is a view into the caller's text and must not outlive it.
        words.push_back({text.substr(start, i - start), baseOffset + start});
    }
    return words;
}

std::optional<long> parseInteger(std::string_view text, long minimum, long maximum) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Nine digits at most keep the value below one billion, so it cannot overflow even a 32-bit
    // long. A sign alone is refused.
    if (i == text.size() || text.size() - i > 9) {
        return std::nullopt;
    }
    long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    value = negative ? -value : value;
    if (value < minimum || value > maximum) {
        return std::nullopt;
    }
    return value;
}

bool isSeconds(std::string_view text, double maximum) {
    if (text.empty() || text.size() > 8 || text.front() == '.' || text.back() == '.') {
        return false;
    }
    int points = 0;
    for (char c : text) {
        if (c == '.') {
            ++points;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    if (points > 1) {
        return false;
    }
    // The checks above leave plain digits with at most one inner point, so "1.5" passes and ".5"
    // or "1e3" does not. Zero is refused here.
    const double value = std::strtod(std::string(text).c_str(), nullptr);
    return value > 0.0 && value <= maximum;
}

bool isName(std::string_view text) {
    if (text.empty() || text.size() > 64 || text.front() < 'a' || text.front() > 'z') {
        return false;
    }
    for (char c : text) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) {
            return false;
        }
    }
    return true;
}

bool isLabel(std::string_view text) {
    if (text.empty() || text.size() > 64) {
        return false;
    }
    for (char c : text) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
            return false;
        }
    }
    return true;
}

namespace {

std::string_view trimSpaces(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

}  // namespace

bool splitBilingual(std::string_view text, Bilingual* out, size_t* barOffset) {
    // The first bar divides the text, so "a | b | c" gives "a" and "b | c". Without a bar the
    // outputs stay untouched.
    const size_t bar = text.find('|');
    if (bar == std::string_view::npos) {
        return false;
    }
    *barOffset = bar;
    out->ja = std::string(trimSpaces(text.substr(0, bar)));
    out->en = std::string(trimSpaces(text.substr(bar + 1)));
    return true;
}

std::vector<MissingResource> MissingList::list() const {
    std::vector<MissingResource> out;
    for (const auto& [path, where] : m_paths) {
        out.push_back({path, where});
    }
    return out;
}

}  // namespace content
