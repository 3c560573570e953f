/*
 * Turns a path of member names and indexes into a line and column by walking the JSON text again.
 * The search goes down one path step per recursion and jumps over the members and elements before
 * the wanted one. The skipping helpers take a byte offset and return the offset behind what they
 * skipped, which the next helper continues from. Offsets may end up past the text, so they are
 * compared with its size before a read. Only at the end is the offset found converted to a
 * position.
 */
#include "JsonLocator.h"

#include <cstdlib>

namespace ccbc {

// An empty path gives the start of the outermost value, after leading white space.
TextPosition JsonLocator::locate(const JsonPath& path, bool atKey) const {
    return positionOf(find(skipSpace(0), path, 0, atKey));
}

TextPosition JsonLocator::positionOf(size_t offset) const {
    TextPosition position;
    for (size_t i = 0; i < offset && i < m_text.size(); ++i) {
        if (m_text[i] == '\n') {
            ++position.line;
            position.column = 1;
        } else {
            ++position.column;
        }
    }
    return position;
}

// Expects pos at the first byte of a value, and depth as the number of path steps already taken.
size_t JsonLocator::find(size_t pos, const JsonPath& path, size_t depth, bool atKey) const {
    if (depth == path.size() || pos >= m_text.size()) {
        return pos;
    }
    const JsonPathStep& step = path[depth];
    bool last = depth + 1 == path.size();
    if (m_text[pos] == '{') {
        size_t member = skipSpace(pos + 1);
        // A member has to start with a quote, so the closing } ends the loop, as does an empty
        // object.
        for (size_t index = 0; member < m_text.size() && m_text[member] == '"'; ++index) {
            size_t end;
            std::string key = readString(member, &end);
            size_t value = skipSpace(skipSpace(end) + 1);  // past the ':'
            // A name step matches the first member of that name; an index step counts members and
            // can therefore reach a second one with the same name.
            bool match = std::holds_alternative<std::string>(step) ? key == std::get<std::string>(step)
                                                                   : index == std::get<size_t>(step);
            if (match) {
                // The name's offset is wanted only at the last step; earlier steps must go on into
                // the value to get deeper.
                return atKey && last ? member : find(value, path, depth + 1, atKey);
            }
            member = skipSpace(skipValue(value));
            if (member < m_text.size() && m_text[member] == ',') {
                member = skipSpace(member + 1);
            }
        }
    } else if (m_text[pos] == '[' && std::holds_alternative<size_t>(step)) {
        size_t element = skipSpace(pos + 1);
        for (size_t index = 0; element < m_text.size() && m_text[element] != ']'; ++index) {
            if (index == std::get<size_t>(step)) {
                return find(element, path, depth + 1, atKey);
            }
            element = skipSpace(skipValue(element));
            if (element < m_text.size() && m_text[element] == ',') {
                element = skipSpace(element + 1);
            }
        }
    }
    // Reached when the step does not exist here, such as a missing member or a name step into an
    // array or a number. The container itself is then the nearest place to report.
    return pos;
}

size_t JsonLocator::skipSpace(size_t pos) const {
    while (pos < m_text.size() &&
           (m_text[pos] == ' ' || m_text[pos] == '\t' || m_text[pos] == '\n' || m_text[pos] == '\r')) {
        ++pos;
    }
    return pos;
}

size_t JsonLocator::skipString(size_t pos) const {
    for (++pos; pos < m_text.size() && m_text[pos] != '"'; ++pos) {
        // Skips the escaped character too, so that \" does not end the string.
        if (m_text[pos] == '\\') {
            ++pos;
        }
    }
    return pos + 1;
}

size_t JsonLocator::skipValue(size_t pos) const {
    if (pos >= m_text.size()) {
        return pos;
    }
    if (m_text[pos] == '"') {
        return skipString(pos);
    }
    if (m_text[pos] == '{' || m_text[pos] == '[') {
        // One counter serves both kinds of brackets, since they are known to be paired in text
        // that parsed. Strings are skipped whole: in {"a": "}"} the inner } is not counted.
        int depth = 0;
        while (pos < m_text.size()) {
            char c = m_text[pos];
            if (c == '"') {
                pos = skipString(pos);
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return pos + 1;
            }
            ++pos;
        }
        return pos;
    }
    // Numbers, true, false and null have no end mark of their own, so they run up to a separator,
    // a closing bracket or white space.
    while (pos < m_text.size() && m_text[pos] != ',' && m_text[pos] != '}' && m_text[pos] != ']' &&
           m_text[pos] != ' ' && m_text[pos] != '\n' && m_text[pos] != '\t' && m_text[pos] != '\r') {
        ++pos;
    }
    return pos;
}

// Member names with escapes are compared decoded; \u escapes become UTF-8.
std::string JsonLocator::readString(size_t pos, size_t* end) const {
    std::string result;
    for (++pos; pos < m_text.size() && m_text[pos] != '"'; ++pos) {
        if (m_text[pos] != '\\' || pos + 1 >= m_text.size()) {
            result += m_text[pos];
            continue;
        }
        char c = m_text[++pos];
        switch (c) {
            case 'n':
                result += '\n';
                break;
            case 't':
                result += '\t';
                break;
            case 'r':
                result += '\r';
                break;
            case 'b':
                result += '\b';
                break;
            case 'f':
                result += '\f';
                break;
            case 'u': {
                unsigned long code = std::strtoul(m_text.substr(pos + 1, 4).c_str(), nullptr, 16);
                pos += 4;
                if (code < 0x80) {
                    result += static_cast<char>(code);
                } else if (code < 0x800) {
                    result += static_cast<char>(0xC0 | (code >> 6));
                    result += static_cast<char>(0x80 | (code & 0x3F));
                } else {
                    result += static_cast<char>(0xE0 | (code >> 12));
                    result += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    result += static_cast<char>(0x80 | (code & 0x3F));
                }
                break;
            }
            default:
                result += c;
                break;
        }
    }
    *end = pos + 1;
    return result;
}

}  // namespace ccbc
