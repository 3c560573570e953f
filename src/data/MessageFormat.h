#pragma once

#include <string>

// Formatting of message texts that hold a number ("MS_LOGIN_BONUS_GET", "MS_POINT_GET_COMPLETE"
// and every other message whose text takes one integer, written "%d" the way printf writes it).
//
// Message texts come from the databases and the server, not from our code, so they are never
// handed to printf as a format: a text with a stray "%s" or "%n" would read or write memory that
// is not there. formatMessage reads the text itself and accepts exactly one shape: any text in
// which "%d" occurs once and every other "%" is part of a "%%". That "%d" becomes the decimal
// value (with a minus sign when negative) and each "%%" one "%". Any other text (no "%d", two of
// them, a "%" before any other character, flags or widths such as "%5d", a "%" at the end) is
// returned unchanged, so the player sees the words of the text without the number rather than
// garbage.
//
// Use it wherever a message text takes one integer, for example
//     label->setString(formatMessage(master->i18n("MS_LOGIN_BONUS_GET"), bonus));
// Never pass message texts to printf-style functions. Any thread; no state.
std::string formatMessage(const std::string& text, int value);
