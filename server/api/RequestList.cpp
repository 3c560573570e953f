/*
 * Cuts the text of a JSON object into members without building a tree, then checks and parses each
 * member as a request item. splitObject drives a Scanner over the text and records each value as a
 * view of its exact characters; parseRequestList checks the names and hands the values to the JSON
 * parser. The split must come first, because it bounds the nesting before the parser recurses. The
 * views point into the caller's text, which must outlive the items.
 */
#include "server/api/RequestList.h"

#include <set>

namespace server {

namespace {

// Deep enough for every parameter object of the protocol; deeper lists are refused before any
// recursive parser sees them.
const int kMaxDepth = 16;

// One cursor, m_at, that moves only forward. A failed take leaves it in place, so another
// character can be tried, but a failed string or value may leave it part-way and the caller has to
// give up.
class Scanner {
public:
    Scanner(std::string_view text, int maxDepth) : m_text(text), m_maxDepth(maxDepth) {}

    void skipBlanks() {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' ||
                                        m_text[m_at] == '\r')) {
            ++m_at;
        }
    }
    bool atEnd() const { return m_at >= m_text.size(); }
    size_t position() const { return m_at; }
    bool take(char c) {
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    // A string; `raw` receives what stands between the quotes.
    bool string(std::string_view& raw) {
        if (!take('"')) {
            return false;
        }
        size_t start = m_at;
        while (m_at < m_text.size()) {
            unsigned char c = static_cast<unsigned char>(m_text[m_at]);
            if (c == '"') {
                raw = m_text.substr(start, m_at - start);
                ++m_at;
                return true;
            }
            if (c < 0x20) {
                return false;
            }
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string: a\"b gives a view of four characters, backslash included.
            m_at += c == '\\' ? 2 : 1;
        }
        return false;
    }

    // Calls itself for nested values, and scalars count as a level too: with a limit of 1, []
    // passes at depth 1 but [1] fails, because its element is read at depth 2.
    bool value(int depth) {
        if (depth > m_maxDepth) {
            return false;
        }
        skipBlanks();
        if (atEnd()) {
            return false;
        }
        char c = m_text[m_at];
        if (c == '"') {
            std::string_view ignored;
            return string(ignored);
        }
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++m_at;
            skipBlanks();
            // Empty containers end here. Inside the loop an entry must follow each comma, so [1,]
            // fails.
            if (take(close)) {
                return true;
            }
            while (true) {
                if (c == '{') {
                    std::string_view ignored;
                    skipBlanks();
                    if (!string(ignored)) {
                        return false;
                    }
                    skipBlanks();
                    if (!take(':')) {
                        return false;
                    }
                }
                if (!value(depth + 1)) {
                    return false;
                }
                skipBlanks();
                if (take(close)) {
                    return true;
                }
                if (!take(',')) {
                    return false;
                }
            }
        }
        // A number or a literal: the strict check is the parser's; here only its extent.
        size_t start = m_at;
        while (m_at < m_text.size() && (isalnum(static_cast<unsigned char>(m_text[m_at])) ||
                                        m_text[m_at] == '-' || m_text[m_at] == '+' || m_text[m_at] == '.')) {
            ++m_at;
        }
        return m_at > start;
    }

private:
    std::string_view m_text;
    size_t m_at = 0;
    int m_maxDepth;
};

// Compares text, not a number, so leading zeros count: 030014 is a code, 30014 is not.
bool isCode(std::string_view name) {
    if (name.size() != 6) {
        return false;
    }
    for (char c : name) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

bool splitObject(std::string_view text, size_t maxMembers, int maxDepth,
                 std::vector<std::pair<std::string, std::string_view>>& members) {
    members.clear();
    Scanner scanner(text, maxDepth);
    scanner.skipBlanks();
    if (!scanner.take('{')) {
        return false;
    }
    scanner.skipBlanks();
    if (!scanner.take('}')) {
        while (true) {
            // Checked before the next name is read, so exactly maxMembers members pass and one
            // more ends the split. An empty object passes even with a limit of 0.
            if (members.size() == maxMembers) {
                return false;
            }
            std::string_view name;
            scanner.skipBlanks();
            if (!scanner.string(name)) {
                return false;
            }
            scanner.skipBlanks();
            if (!scanner.take(':')) {
                return false;
            }
            scanner.skipBlanks();
            // Blanks are skipped before this position is taken, and the end is read before those
            // after the value, so the view holds the value alone.
            size_t start = scanner.position();
            if (!scanner.value(1)) {
                return false;
            }
            members.emplace_back(std::string(name), text.substr(start, scanner.position() - start));
            scanner.skipBlanks();
            if (scanner.take('}')) {
                break;
            }
            if (!scanner.take(',')) {
                return false;
            }
        }
    }
    scanner.skipBlanks();
    return scanner.atEnd();
}

// The items are appended as they pass, so after a failure the list may hold those ahead of the bad
// one; use it only when the result is true.
bool parseRequestList(std::string_view text, size_t maxItems, std::vector<RequestItem>& items,
                      std::string& problem) {
    items.clear();
    std::vector<std::pair<std::string, std::string_view>> members;
    if (!splitObject(text, maxItems, kMaxDepth, members)) {
        problem = "the list is not a JSON object of at most " + std::to_string(maxItems) + " items";
        return false;
    }
    if (members.empty()) {
        problem = "the list is empty";
        return false;
    }
    std::set<std::string> seen;
    for (auto& [name, value] : members) {
        if (!isCode(name)) {
            problem = "an item name is not a six-digit code";
            return false;
        }
        if (!seen.insert(name).second) {
            problem = "code " + name + " is given twice";
            return false;
        }
        RequestItem item;
        item.code = name;
        item.text = value;
        // The Scanner lets a run such as 12abc through as one value, so this parse decides whether
        // the text is JSON.
        item.params.reset(engine::Json::parse(value));
        if (!item.params) {
            problem = "the parameters of " + name + " are not JSON";
            return false;
        }
        items.push_back(std::move(item));
    }
    return true;
}

}  // namespace server
