#include "data/MessageFormat.h"

#include <gtest/gtest.h>

#include <climits>

// Message texts from the databases take one integer written "%d"; anything else is shown as it
// stands, never interpreted.
TEST(MessageFormat, FormatsExactlyOneIntegerAndShowsEverythingElseUnchanged) {
    struct Case {
        const char* text;
        int value;
        const char* shown;
    };
    const Case cases[] = {
        {"You received %d rubies!", 5, "You received 5 rubies!"},
        {"%d", -12, "-12"},
        {"%d", INT_MIN, "-2147483648"},
        {"100%% bonus: %d", 7, "100% bonus: 7"},
        {"%d%%", 30, "30%"},
        {"%%d is %d", 1, "%d is 1"},
        // Not the one shape: shown unformatted.
        {"No number here", 3, "No number here"},
        {"%d and %d", 3, "%d and %d"},
        {"%s rubies", 3, "%s rubies"},
        {"%n%d", 3, "%n%d"},
        {"%5d rubies", 3, "%5d rubies"},
        {"%ld rubies", 3, "%ld rubies"},
        {"%i rubies", 3, "%i rubies"},
        {"rubies %", 3, "rubies %"},
        {"%d rubies %", 3, "%d rubies %"},
        {"%%", 3, "%%"},
        {"", 3, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatMessage(c.text, c.value), c.shown) << c.text;
    }
    // Bytes beyond ASCII and zero bytes pass through.
    EXPECT_EQ(formatMessage(std::string("\xe3\x83\xab %d\0x", 8), 2), std::string("\xe3\x83\xab 2\0x", 7));
}
