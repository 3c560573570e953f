/*
 * Decides whether a parsed response list may be used, without changing or storing anything.
 * Control runs from the whole to the parts: check() tests the list's shape and looks up each
 * expected code, itemIsGood() picks the rules for that code, and the record and list helpers apply
 * them member by member. The first broken rule ends the walk with false, and check() alone turns
 * that into a reason text. No state is kept between calls.
 */
#include "net/ApiResponseCheck.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <set>

namespace ApiResponseCheck {

namespace {

using engine::Json;

// Members every record of a kind reads as integers, with the lowest value allowed.
struct IntRule {
    const char* name;
    // There is no upper limit here because memberIsInt() applies INT_MAX to every rule.
    long long low;
};

// Accepts a JSON number or a decimal text, so 5, 5.0 and "5" pass while 5.5 and "5.0" fail. The
// pointer must not be null.
bool isWholeNumber(const Json* value, long long low, long long high) {
    if (value->isNumber()) {
        const double number = value->getDouble();
        return std::isfinite(number) && std::floor(number) == number && number >= static_cast<double>(low) &&
               number <= static_cast<double>(high);
    }
    if (value->isString()) {
        const std::string_view text = value->getStringView();
        // Index of the first digit. Only a minus is taken as a sign, so "+5" fails at the digit
        // test.
        size_t at = text.empty() || text[0] != '-' ? 0 : 1;
        // Refuses empty text and a lone "-". The cap of ten digits fits INT_MAX (2147483647) and
        // keeps the sum below from overflowing, but it also refuses longer zero-padded text such
        // as "00000000005".
        if (at >= text.size() || text.size() - at > 10) {
            return false;
        }
        long long number = 0;
        for (size_t i = at; i < text.size(); ++i) {
            // The cast is needed because isdigit() is undefined for negative char values.
            if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
                return false;
            }
            number = number * 10 + (text[i] - '0');
        }
        // The sign is applied before the range test, so "-12" fails a low of 0, while "-0" becomes
        // 0 and passes.
        if (at == 1) {
            number = -number;
        }
        return number >= low && number <= high;
    }
    return false;
}

// Absent and null members are fine (the readers give their default).
bool memberIsInt(const Json* item, const char* name, long long low) {
    const Json* value = item->getMember(name);
    return !value || value->isNull() || isWholeNumber(value, low, INT_MAX);
}

// Numbers are not converted: a member holding 12 instead of "12" fails.
bool memberIsText(const Json* item, const char* name) {
    const Json* value = item->getMember(name);
    return !value || value->isNull() || value->isString();
}

// Members that no rule names are ignored, so extra ones do not fail the record.
bool recordIsGood(const Json* item, std::initializer_list<IntRule> ints,
                  std::initializer_list<const char*> texts) {
    if (!item->isObject()) {
        return false;
    }
    for (const IntRule& rule : ints) {
        if (!memberIsInt(item, rule.name, rule.low)) {
            return false;
        }
    }
    for (const char* name : texts) {
        if (!memberIsText(item, name)) {
            return false;
        }
    }
    return true;
}

// An empty array passes; a single bad element fails the whole list.
bool listOf(const Json* item, std::initializer_list<IntRule> ints,
            std::initializer_list<const char*> texts = {}) {
    if (!item->isArray()) {
        return false;
    }
    for (const Json* element = item->getChild(); element; element = element->getNext()) {
        if (!recordIsGood(element, ints, texts)) {
            return false;
        }
    }
    return true;
}

bool saveListIsGood(const Json* item) {
    // This pass also proves that every element is an object before the loop below looks up its
    // page_list. Only point may be negative.
    if (!listOf(item, {{"page_id", 0}, {"chapter_id", 0}, {"episode_id", 0}, {"point", INT_MIN}})) {
        return false;
    }
    for (const Json* save = item->getChild(); save; save = save->getNext()) {
        const Json* pages = save->getMember("page_list");
        if (!pages || pages->isNull()) {
            continue;
        }
        if (!pages->isArray()) {
            return false;
        }
        for (const Json* page = pages->getChild(); page; page = page->getNext()) {
            // Stricter than the members above: isNumber() shuts out text, so "12" is accepted as a
            // page_id but not inside page_list, and neither is a null element.
            if (!page->isNumber() || !isWholeNumber(page, 0, INT_MAX)) {
                return false;
            }
        }
    }
    return true;
}

// The kind each code's result must have; codes whose result nothing reads may hold anything.
bool itemIsGood(const std::string& code, const Json* item) {
    // Codes are compared exactly here, unlike the case-blind member lookup in check().
    if (code == "010001" || code == "010002") {
        return recordIsGood(item, {{"loginBonus", 0}}, {});
    }
    if (code == "030001") {
        return recordIsGood(item,
                            {{"ruby_num", 0},
                             {"tapjoy_point", 0},
                             {"ticket_num", 0},
                             {"ending_ticket_num", 0},
                             {"video_available_flg", 0},
                             {"timestamp", 0},
                             {"tutorial_flg", 0}},
                            {"first_name", "last_name"});
    }
    if (code == "030002") {
        return recordIsGood(item, {{"tutorial_flg", 0}}, {"first_name", "last_name"});
    }
    if (code == "030005") {
        if (!item->isObject()) {
            return false;
        }
        const Json* episodes = item->getMember("episode_list");
        // The list is optional, but when present it must be an array of objects.
        return !episodes || episodes->isNull() || listOf(episodes, {{"episode_id", 0}});
    }
    if (code == "030007") {
        return listOf(item, {{"story_id", 0},
                             {"page_id", 0},
                             {"choiced_page_id", 0},
                             {"asset_id", 0},
                             {"asset_num", 0},
                             {"clear_flg", 0}});
    }
    if (code == "030014") {
        return saveListIsGood(item);
    }
    if (code == "070002") {
        return listOf(item, {{"episode_id", 0}, {"chapter_id", 0}}, {"billing_id"});
    }
    if (code == "010003") {
        return listOf(item, {{"string_flg", 0}}, {"key"});
    }
    if (code == "040003") {
        return listOf(item, {{"asset_id", 0}, {"asset_num", 0}, {"product_type", 0}}, {"product_id"});
    }
    if (code == "030015") {
        return listOf(item, {{"exchange_asset_id", 0}, {"exchange_asset_num", 0}, {"asset_num", 0}});
    }
    if (code == "030006") {
        return recordIsGood(item, {{"ruby", 0}}, {});
    }
    if (code == "030010") {
        return recordIsGood(item, {}, {"url"});
    }
    if (code == "060003") {
        return recordIsGood(item, {{"bonus", 0}}, {});
    }
    if (code == "040007") {
        return listOf(item, {}, {"token"});
    }
    if (code == "040009") {
        return listOf(item, {}, {"receipt"});
    }
    // A code that gains a reader needs its own branch above, otherwise its result arrives there
    // unchecked.
    return true;
}

}  // namespace

// Codes in the list that were not expected are tolerated, though they still count in the duplicate
// test. The reason pointer may be null, and its text is left untouched on success.
bool check(const Json* list, const std::vector<std::string>& codes, std::string* reason) {
    auto fail = [reason](const std::string& why) {
        if (reason) {
            *reason = why;
        }
        return false;
    };
    if (!list) {
        return fail("the answer has no response list");
    }
    if (!list->isObject()) {
        return fail("the response list is not an object");
    }
    // Member lookup ignores case, so names that differ only in case count as the same code.
    std::set<std::string> seen;
    // Runs before the lookups so that each of them has at most one candidate.
    for (const Json* member = list->getChild(); member; member = member->getNext()) {
        std::string name = member->getName();
        for (char& c : name) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (!seen.insert(std::move(name)).second) {
            return fail("the response list holds a code twice");
        }
    }
    for (const std::string& code : codes) {
        const Json* item = list->getMember(code);
        // Only an absent member counts as missing. A JSON null is found and goes on to
        // itemIsGood(), which refuses it for the codes that need an object or array.
        if (!item) {
            return fail("item " + code + " is missing");
        }
        if (!itemIsGood(code, item)) {
            return fail("item " + code + " is not of its kind or holds a number out of range");
        }
    }
    return true;
}

}  // namespace ApiResponseCheck
