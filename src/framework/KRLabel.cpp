/*
 * Fits text into labels in two ways: fitWidth changes the font size until the text suits a box,
 * while setText and loadPage keep the size and show one page of lines. Both work by changing the
 * label and measuring the layout that results, so each step depends on the one before.
 */
#include "framework/KRLabel.h"

#include <algorithm>
#include <cmath>

#include "engine/text/TextUtils.h"

namespace kestro {

namespace {

constexpr float kMaxFittedFontSize = 25.0f;
// Sizes below one point lay nothing out: the search stops there.
constexpr float kMinFontSize = 1.0f;

float contentHeight(const engine::Label* label) {
    return label->getContentSize().height;
}

}  // namespace

void KRLabel::fitWidth(engine::Label* label, const engine::Size& size) {
    if (label == nullptr) {
        return;
    }
    // The height is left open so that the content height shows what the wrapped text needs.
    label->setDimensions(size.width, 0.0f);
    float fontSize = label->getSystemFontSize();
    // Text that fits at once keeps its font size, even one above kMaxFittedFontSize.
    if (contentHeight(label) <= size.height) {
        return;
    }
    // Halving finds a size that fits quickly, and the next loop climbs back in steps of 2 until
    // the box is filled. If 40 is too big and 20 fits, it may try 22, 24 and 26; when 26 reaches
    // the height, the result is 24.
    while (contentHeight(label) > size.height && fontSize > kMinFontSize) {
        fontSize = std::max(kMinFontSize, fontSize / 2.0f);
        label->setSystemFontSize(fontSize);
    }
    while (contentHeight(label) < size.height) {
        fontSize += 2.0f;
        label->setSystemFontSize(fontSize);
    }
    label->setSystemFontSize(std::clamp(fontSize - 2.0f, kMinFontSize, kMaxFittedFontSize));
}

int KRLabel::getPageCount(const engine::Label* label) {
    const float height = contentHeight(label);
    if (height <= 0.0f) {
        return 0;
    }
    // A partly filled last page counts as a page: 7 lines of 20 in a height of 60 give 2.33, so 3.
    return static_cast<int>(std::ceil(label->getStringNumLines() * label->getLineHeight() / height));
}

void KRLabel::setText(engine::Label* label, const std::string& text) {
    if (label == nullptr) {
        return;
    }
    label->setString("");
    label->setString(text);
    if (contentHeight(label) > 0.0f && getPageCount(label) > 1) {
        loadPage(label, text, 1);
    }
}

bool KRLabel::loadPage(engine::Label* label, const std::string& text, int page) {
    if (label == nullptr) {
        return false;
    }
    // The full text has to be laid out first, since the page count and the line of each letter
    // come from that layout. When the page does not exist, the full text stays on the label.
    label->setString(text);
    const float height = contentHeight(label);
    const float lineHeight = label->getLineHeight();
    if (height <= 0.0f || lineHeight <= 0.0f || page < 1) {
        return false;
    }
    if (getPageCount(label) < page) {
        return false;
    }
    const int linesPerPage = static_cast<int>(std::floor(height / lineHeight));
    const int first = linesPerPage * (page - 1);
    std::u16string units;
    for (const engine::LetterInfo& letter : label->getLettersInfo()) {
        if (letter.lineIndex >= first && letter.lineIndex < first + linesPerPage) {
            units.push_back(letter.utf16Char);
        }
    }
    // The break that ends the page's last line would only add an empty line.
    while (!units.empty() && units.back() == u'\n') {
        units.pop_back();
    }
    label->setString(engine::utf16ToUtf8(units));
    return true;
}

}  // namespace kestro
