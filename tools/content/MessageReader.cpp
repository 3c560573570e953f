// Message sources: a key at the start of a line, optionally followed by the printf conversions the
// game fills in, then one line per language indented by two spaces ("  ja: ...", "  en: ...");
// lines indented by four spaces continue the text above on a new line.
#include "Readers_internal.h"

namespace content {

namespace {

// The length of at least 4 demands something after the prefix: "MS_" alone is refused and "MS_A"
// is accepted.
bool isMessageKey(std::string_view text) {
    if (text.size() < 4 || text.size() > 128 || text.compare(0, 3, "MS_") != 0) {
        return false;
    }
    for (char c : text) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
            return false;
        }
    }
    return true;
}

// The conversion letters of a printf format ("%d", "%.1f" -> "df"); false when a '%' starts no
// conversion the game could fill safely (and "%n" never).
bool conversionsOf(std::string_view text, std::string* letters, std::string* problem) {
    letters->clear();
    // Each pass that meets a '%' leaves i on the conversion letter or on the second '%', and the
    // loop then steps past it. "%.1f%% of %s" gives "fs".
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            continue;
        }
        ++i;
        if (i < text.size() && text[i] == '%') {
            continue;
        }
        // A space is a valid printf flag, so "100% done" reads as a conversion with the letter d.
        // A '*' is not accepted, as it would take its width from a further argument.
        while (i < text.size() &&
               std::string_view("-+ #0123456789.").find(text[i]) != std::string_view::npos) {
            ++i;
        }
        while (i < text.size() && (text[i] == 'l' || text[i] == 'h')) {
            ++i;
        }
        if (i >= text.size() || std::string_view("dioxXufFeEgGsc").find(text[i]) == std::string_view::npos) {
            *problem = "a '%' that starts no conversion (write %% for a percent sign)";
            return false;
        }
        *letters += text[i];
    }
    return true;
}

}  // namespace

// Reads line by line with one message open at a time; finish() checks and closes it at the next
// key line and at the end of the file. Faults are reported and reading goes on, so messages may
// hold incomplete entries when diagnostics has errors.
void readMessages(const SourceFile& file, std::vector<Message>& messages, Diagnostics& diagnostics) {
    Message* current = nullptr;
    std::string* appending = nullptr;
    std::string declared;  // conversion letters of the current message
    bool sawJa = false, sawEn = false;
    Location jaWhere, enWhere;
    const auto checkFormat = [&](const std::string& text, const Location& where) {
        std::string letters, problem;
        if (!conversionsOf(text, &letters, &problem)) {
            // Only texts the game formats are read as formats; others are shown as they stand.
            if (!current->format.empty()) {
                diagnostics.error(where, problem);
            }
            return;
        }
        // The letters are compared in order: with "%d %s" on the key line, declared is "ds", and a
        // text with "%s: %d" gives "sd" and is refused.
        if (!current->format.empty() && letters != declared) {
            diagnostics.error(where, "the text must hold the conversions " + current->format +
                                         " in that order, as the key line says");
        }
    };
    const auto finish = [&]() {
        if (!current) {
            return;
        }
        if (!sawJa || !sawEn) {
            diagnostics.error(current->where,
                              current->key + " needs both texts: a '  ja:' and an '  en:' line");
        }
        if (sawJa) {
            checkFormat(current->text.ja, jaWhere);
        }
        if (sawEn) {
            checkFormat(current->text.en, enWhere);
        }
        current = nullptr;
        appending = nullptr;
    };
    for (const SourceLine& line : file.lines()) {
        const std::string_view text = line.text;
        const size_t first = text.find_first_not_of(' ');
        // Blank lines and '#' lines are skipped at any indent. They do not end a message, and a
        // blank line inside a continued text adds nothing to it.
        if (first == std::string_view::npos || text[first] == '#') {
            continue;
        }
        // Just four spaces are cut off, so deeper indentation stays in the text: a line with six
        // spaces adds a line break and two spaces before its words.
        if (first >= 4 && appending) {
            *appending += '\n';
            *appending += text.substr(4);
            continue;
        }
        if (first == 0) {
            // The open message must be finished before push_back below, which may move the
            // vector's elements and leave current and appending pointing at freed memory.
            finish();
            const std::vector<Word> words = splitWords(text);
            // There is at least one word here, since the line starts with neither a space nor '#'.
            const std::string key(words.front().text);
            const Location where = file.at(line, 0);
            if (!isMessageKey(key)) {
                diagnostics.error(where, "expected a message key (MS_ and upper-case letters, digits, '_')");
                continue;
            }
            // A repeated key is reported, but the message is still read, so its own texts are
            // checked as well.
            for (const Message& message : messages) {
                if (message.key == key) {
                    diagnostics.error(where, key + " is already defined at " + message.where.file + ":" +
                                                 std::to_string(message.where.line));
                }
            }
            Message message;
            message.key = key;
            message.where = where;
            declared.clear();
            bool valid = true;
            for (size_t i = 1; i < words.size(); ++i) {
                std::string letters, problem;
                // Each word must give exactly one conversion: "%d" passes, while "%d%d" gives two
                // letters and "%%" gives none.
                if (!conversionsOf(words[i].text, &letters, &problem) || letters.size() != 1 ||
                    words[i].text.front() != '%') {
                    diagnostics.error(file.at(line, words[i].offset),
                                      "after the key come the conversions the game fills in, like %d");
                    valid = false;
                    break;
                }
                message.format += (message.format.empty() ? "" : " ") + std::string(words[i].text);
                declared += letters;
            }
            // Nothing is stored for a bad key line. With no current message, the indented texts
            // below it are reported too.
            if (!valid) {
                continue;
            }
            messages.push_back(std::move(message));
            current = &messages.back();
            sawJa = sawEn = false;
            continue;
        }
        const std::string_view rest = text.substr(first);
        const Location where = file.at(line, first);
        if (!current || first != 2 || (rest.compare(0, 3, "ja:") != 0 && rest.compare(0, 3, "en:") != 0)) {
            diagnostics.error(where, current ? "expected '  ja: <text>' or '  en: <text>' (two spaces in)"
                                             : "a text outside a message: start with its MS_ key");
            continue;
        }
        const bool ja = rest.front() == 'j';
        bool& seen = ja ? sawJa : sawEn;
        if (seen) {
            diagnostics.error(where,
                              std::string("a second ") + (ja ? "ja:" : "en:") + " text for " + current->key);
            continue;
        }
        seen = true;
        (ja ? jaWhere : enWhere) = where;
        // One space after the colon is a separator and any further ones belong to the text. A line
        // with nothing after the colon still counts as seen, with an empty text.
        std::string_view value = rest.substr(3);
        if (!value.empty() && value.front() == ' ') {
            value.remove_prefix(1);
        }
        appending = ja ? &current->text.ja : &current->text.en;
        *appending = std::string(value);
    }
    // No key line follows the last message, so it is checked here.
    finish();
}

}  // namespace content
