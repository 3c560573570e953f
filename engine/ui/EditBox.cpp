/*
 * Keeps an edit box's text, label and caret in step and sends typing to the one box that has the
 * focus. A pointer shared by all boxes names that box; beginEditing() and endEditing() move it and
 * tell the delegate, and insertText(), deleteBackward() and pressReturn() act on whichever box it
 * names. Changes to the text, font, colours or size end in refresh(), which fills the label first
 * and then places the caret from the label's new width.
 */
#include "engine/ui/EditBox.h"

#include <new>

#include "engine/base/RefPtr.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/text/Label.h"

namespace engine {

namespace {

// Holds no reference to the box. The destructor and onExit() clear it, so it does not outlive the
// box it names.
EditBox* g_focused = nullptr;

constexpr float kTextMargin = 10.0f;
// The caret's width and its height as a share of the font size, in points.
constexpr float kCaretWidth = 2.0f;
constexpr float kCaretHeight = 1.1f;

// In UTF-8 the second and later bytes of a character have the bit form 10xxxxxx. Counting the
// other bytes therefore counts code points.
bool isContinuationByte(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

size_t countCharacters(const std::string& text) {
    size_t count = 0;
    for (unsigned char byte : text) {
        count += isContinuationByte(byte) ? 0 : 1;
    }
    return count;
}

// The first `characters` characters of `text`.
std::string firstCharacters(const std::string& text, size_t characters) {
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // The cut falls just before the first byte of the character after the last one kept, so no
        // character is split. For "éa" (bytes C3 A9 61) and a count of 1, the byte at 0 raises
        // `seen` to 1, the byte at 1 is skipped, and the byte at 2 stops the loop, leaving "é".
        if (!isContinuationByte(static_cast<unsigned char>(text[i])) && seen++ == characters) {
            return text.substr(0, i);
        }
    }
    return text;
}

}  // namespace

EditBox* EditBox::create(const Size& size, Scale9Sprite* background) {
    return autoreleased(new (std::nothrow) EditBox(),
                        [&](EditBox* box) { return box->init(size, background); });
}

bool EditBox::init(const Size& size, Scale9Sprite* background) {
    if (!Node::init()) {
        return false;
    }
    m_label = Label::create();
    if (!m_label) {
        return false;
    }
    m_label->setAnchorPoint(Vec2(0.0f, 0.5f));
    m_label->setSystemFontSize(20);
    m_label->setSystemFontName("");  // the default system font until setFont()
    addChild(m_label, 1);
    m_caret = LayerColor::create(Color4B(255, 255, 255, 255), kCaretWidth, 20);
    if (!m_caret) {
        return false;
    }
    m_caret->setVisible(false);
    addChild(m_caret, 2);
    if (background) {
        m_background = background;
        m_background->setAnchorPoint(Vec2::ZERO);
        m_background->setPosition(Vec2::ZERO);
        addChild(m_background, 0);
    }
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Comes after the children are made, because it stretches the background, places the label and
    // puts the caret beside it.
    setContentSize(size);
    refresh();
    return true;
}

EditBox::~EditBox() {
    if (g_focused == this) {
        g_focused = nullptr;
    }
}

void EditBox::setContentSize(const Size& size) {
    Control::setContentSize(size);
    if (m_background) {
        m_background->setPreferredSize(size);
    }
    // The label moves before refresh() runs, since the caret's place is worked out from the
    // label's position. The null checks let the size be set before init() has made the children.
    if (m_label) {
        m_label->setPosition(kTextMargin, size.height / 2);
    }
    if (m_caret) {
        refresh();
    }
}

Node* EditBox::getCaret() const {
    return m_caret;
}

void EditBox::setText(const std::string& text) {
    std::string single;
    for (char c : text) {
        if (c != '\n' && c != '\r') {
            single += c;
        }
    }
    // Line breaks are gone by now, so they use up none of the limit: "a\nbc" with a limit of 2
    // becomes "ab".
    m_text = m_maxLength > 0 ? firstCharacters(single, static_cast<size_t>(m_maxLength)) : single;
    refresh();
}

void EditBox::setFont(const std::string& fontName, float fontSize) {
    m_label->setSystemFontName(fontName);
    m_label->setSystemFontSize(fontSize);
    refresh();
}

void EditBox::setFontSize(float fontSize) {
    m_label->setSystemFontSize(fontSize);
    refresh();
}

void EditBox::setFontColor(const Color3B& color) {
    m_fontColor = color;
    refresh();
}

void EditBox::setPlaceHolder(const std::string& text) {
    m_placeHolder = text;
    refresh();
}

void EditBox::setPlaceholderFontColor(const Color3B& color) {
    m_placeholderColor = color;
    refresh();
}

void EditBox::setMaxLength(int length) {
    m_maxLength = length;
    // Cuts the present text to the new limit. The argument refers to m_text itself, which works
    // because setText() builds a separate string before it assigns.
    setText(m_text);
}

void EditBox::setInputFlag(InputFlag flag) {
    m_inputFlag = flag;
    refresh();
}

void EditBox::refresh() {
    if (m_text.empty()) {
        m_label->setString(m_placeHolder);
        m_label->setColor(m_placeholderColor);
    } else {
        showText();
    }
    const float height = m_label->getSystemFontSize() * kCaretHeight;
    m_caret->changeWidthAndHeight(kCaretWidth, height);
    m_caret->setColor(m_fontColor);
    // An empty box's label holds the placeholder, whose width must not push the caret along. With
    // font size 20 in a box 40 high, the caret is 22 high, its y is 20 - 11 = 9, and its x is 11
    // plus the text's width.
    const float after = m_text.empty() ? 0.0f : m_label->getContentSize().width;
    m_caret->setPosition(m_label->getPosition().x + after + 1.0f, getContentSize().height / 2 - height / 2);
    m_caret->setVisible(g_focused == this);
}

void EditBox::showText() {
    if (m_inputFlag == InputFlag::Password) {
        std::string bullets;
        // One bullet for each character, not each byte, so "é" shows one bullet although it takes
        // two bytes.
        for (size_t i = countCharacters(m_text); i > 0; --i) {
            bullets += "\xE2\x97\x8F";  // U+25CF black circle
        }
        m_label->setString(bullets);
    } else {
        m_label->setString(m_text);
    }
    m_label->setColor(m_fontColor);
}

void EditBox::beginEditing() {
    if (g_focused == this) {
        return;
    }
    // The box that had the focus gives it up first, so its delegate hears of the end before this
    // box's delegate hears of the beginning.
    if (g_focused) {
        g_focused->endEditing();
    }
    g_focused = this;
    m_caret->setVisible(true);
    if (m_delegate) {
        m_delegate->editBoxEditingDidBegin(this);
    }
}

void EditBox::endEditing() {
    if (g_focused != this) {
        return;
    }
    // Cleared before the delegate is called, so the delegate finds isEditing() false and a nested
    // endEditing() returns at once.
    g_focused = nullptr;
    m_caret->setVisible(false);
    if (m_delegate) {
        m_delegate->editBoxEditingDidEnd(this);
    }
}

bool EditBox::isEditing() const {
    return g_focused == this;
}

EditBox* EditBox::getFocused() {
    return g_focused;
}

void EditBox::onExit() {
    endEditing();
    Control::onExit();
}

void EditBox::onControlTouchEnded(Touch* touch, Event*) {
    if (isTouchInside(touch)) {
        beginEditing();
    }
}

void EditBox::typeText(const std::string& text) {
    std::string added = text;
    if (m_maxLength > 0) {
        size_t used = countCharacters(m_text);
        // The comparison keeps the unsigned subtraction from wrapping when the box is full. With a
        // limit of 5 and 3 characters used, room is 2 and "abcd" is cut to "ab".
        size_t room = used < static_cast<size_t>(m_maxLength) ? static_cast<size_t>(m_maxLength) - used : 0;
        added = firstCharacters(added, room);
    }
    // When nothing fits, the text is unchanged and the delegate is not told.
    if (added.empty()) {
        return;
    }
    m_text += added;
    refresh();
    if (m_delegate) {
        m_delegate->editBoxTextChanged(this, m_text);
    }
}

bool EditBox::insertText(const std::string& utf8) {
    if (!g_focused) {
        return false;
    }
    const RefPtr<EditBox> box(g_focused);  // the delegate may drop the box
    size_t start = 0;
    // Goes on only while the same box keeps the focus. For "ab\ncd" it types "ab", then
    // pressReturn() ends editing and "cd" is not typed unless the delegate has given the box its
    // focus back.
    while (start <= utf8.size() && box == g_focused) {
        size_t end = utf8.find_first_of("\r\n", start);
        box->typeText(utf8.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        pressReturn();
        start = end + 1;
    }
    return true;
}

bool EditBox::deleteBackward() {
    EditBox* box = g_focused;
    if (!box) {
        return false;
    }
    if (box->m_text.empty()) {
        return true;
    }
    // Steps back to the first byte of the last character, so that all its bytes go together: in
    // "aé" the index moves from 2 to 1 and "a" remains. The empty case has returned already, as
    // size() - 1 would wrap there.
    size_t end = box->m_text.size() - 1;
    while (end > 0 && isContinuationByte(static_cast<unsigned char>(box->m_text[end]))) {
        --end;
    }
    box->m_text.erase(end);
    box->refresh();
    if (box->m_delegate) {
        box->m_delegate->editBoxTextChanged(box, box->m_text);
    }
    return true;
}

bool EditBox::pressReturn() {
    const RefPtr<EditBox> box(g_focused);  // the delegate may drop the box
    if (!box) {
        return false;
    }
    if (box->m_delegate) {
        box->m_delegate->editBoxReturn(box.get());
    }
    // Does nothing if the delegate has just moved the focus to another box: that box's
    // beginEditing() has already ended this one, and the new focus stays.
    box->endEditing();
    return true;
}

}  // namespace engine
