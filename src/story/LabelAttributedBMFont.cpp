/*
 * Types out pages of bitmap-font text a few letters at a time and colours keywords in them.
 * initWithPages stores the pages, sets the default pace and claims touches; start then schedules
 * update, which lengthens the label's string until the page is complete. A touch completes a page
 * still being typed, and the next one moves to the following page or, after the last, runs the
 * callback. Keyword colours are kept by letter index over the whole page, ahead of the letters
 * typed so far.
 */
#include "story/LabelAttributedBMFont.h"

#include <algorithm>
#include <new>

#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/scene/Director.h"
#include "engine/text/TextUtils.h"

namespace {

constexpr const char* kLogArea = "story";

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The product is an unsigned int, so 255 * 255 fits, and the division rounds down: 200 at opacity
// 128 gives 25600 / 255 = 100.
uint8_t scaled(uint8_t channel, unsigned opacity) {
    return static_cast<uint8_t>(channel * opacity / 255);
}

}  // namespace

std::string replace(const std::string& text, const std::string& find, const std::string& replacement) {
    // An empty string is found at every position, so the loop below would never end.
    if (find.empty()) {
        return text;
    }
    // Searching again from the replacement's own position would find it forever.
    const bool searchReplacement = replacement.find(find) == std::string::npos;
    std::string result = text;
    size_t at = result.find(find);
    while (at != std::string::npos) {
        result.replace(at, find.size(), replacement);
        // With "a" replaced by "aa", the search resumes behind the two new letters and "aba"
        // becomes "aabaa". With "ab" replaced by "a" it resumes at the same place, so "abbb"
        // shrinks step by step to "a".
        at = result.find(find, searchReplacement ? at : at + replacement.size());
    }
    return result;
}

LabelAttributedBMFont* LabelAttributedBMFont::create() {
    return engine::autoreleased(new (std::nothrow) LabelAttributedBMFont(), &LabelAttributedBMFont::init);
}

LabelAttributedBMFont* LabelAttributedBMFont::createWithBMFont(const std::string& fntFile,
                                                               const std::string& text,
                                                               engine::TextHAlignment alignment,
                                                               float maxLineWidth,
                                                               const engine::Vec2& imageOffset) {
    return createWithBMFont(fntFile, std::vector<std::string>{text}, alignment, maxLineWidth, imageOffset);
}

LabelAttributedBMFont* LabelAttributedBMFont::createWithBMFont(const std::string& fntFile,
                                                               const std::vector<std::string>& pages,
                                                               engine::TextHAlignment, float maxLineWidth,
                                                               const engine::Vec2& imageOffset) {
    LabelAttributedBMFont* label =
        engine::autoreleased(new (std::nothrow) LabelAttributedBMFont(), [&](LabelAttributedBMFont* created) {
            return created->init() && created->setBMFontFilePath(fntFile, imageOffset);
        });
    if (label) {
        label->setMaxLineWidth(maxLineWidth);
        // This doesn't begin the typing: the label stays blank until start is called or a touch
        // shows the page.
        label->initWithPages(pages);
    }
    return label;
}

LabelAttributedBMFont::LabelAttributedBMFont() {
    _clear();
}

LabelAttributedBMFont::~LabelAttributedBMFont() {
    _destroy();
}

void LabelAttributedBMFont::_clear() {
    m_pages.clear();
    m_currentPage = 0;
    m_dispIndex = 0;
    m_dispCycle = 0;
    m_dispSpeed = 0;
    m_isAllCharDisplayed = false;
    m_callback = nullptr;
    m_callbackChangedPage = nullptr;
    m_keyWords.clear();
    m_keyWordsVisualInfo.clear();
    m_touchListener = nullptr;
}

void LabelAttributedBMFont::_destroy() {
    // The node's own destructor takes the listener off the dispatcher.
    m_touchListener = nullptr;
}

bool LabelAttributedBMFont::initWithPages(const std::vector<std::string>& pages) {
    // One UTF-16 unit at each fifth frame, which is 12 a second at 60 frames per second.
    m_dispSpeed = 1;
    m_dispCycle = 5;
    m_isAllCharDisplayed = false;
    setPages(pages);

    engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    if (m_touchListener) {
        dispatcher->removeEventListener(m_touchListener.get());
        m_touchListener = nullptr;
    }
    engine::EventListenerTouchOneByOne* listener = engine::EventListenerTouchOneByOne::create();
    if (listener == nullptr) {
        return false;
    }
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) {
        return onTouchBegan(touch, event);
    };
    listener->onTouchEnded = [this](engine::Touch* touch, engine::Event* event) {
        onTouchEnded(touch, event);
    };
    dispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    m_touchListener.reset(listener);
    return true;
}

// Claims a touch wherever it lands, with no check against the label's area; as the listener
// swallows touches, listeners behind it don't receive it.
bool LabelAttributedBMFont::onTouchBegan(engine::Touch*, engine::Event*) {
    return true;
}

void LabelAttributedBMFont::onTouchEnded(engine::Touch*, engine::Event*) {
    if (!hasCurrentPage()) {
        engine::logInfo(kLogArea, "LabelAttributedBMFont : fin");
        return;
    }
    if (!m_isAllCharDisplayed) {
        dispAllCharacters();
        return;
    }
    // A callback may take the label off the screen, which can release its last reference.
    engine::RefPtr<LabelAttributedBMFont> keep(this);
    ++m_currentPage;
    if (!hasCurrentPage()) {
        engine::logInfo(kLogArea, "LabelAttributedBMFont : callback");
        if (m_callback) {
            Callback callback = m_callback;
            callback(this);
        }
        return;
    }
    // Reset before the callback, so that it sees the new page number with an empty label; start
    // comes after it and uses any speed the callback sets. The number counts from 0: the second
    // page reports 1.
    setString("", true);
    if (m_callbackChangedPage) {
        ChangedPageCallback callback = m_callbackChangedPage;
        callback(static_cast<int>(m_currentPage));
    }
    start();
}

void LabelAttributedBMFont::setString(const std::string& text, bool reset) {
    engine::Label::setString(text);
    if (reset) {
        m_isAllCharDisplayed = false;
        searchKeywordsIndex();
    }
}

void LabelAttributedBMFont::setPages(const std::vector<std::string>& pages) {
    m_pages = pages;
    // Set before setString, whose reset searches the current page for keywords.
    m_currentPage = 0;
    setString("", true);
}

void LabelAttributedBMFont::start() {
    unscheduleUpdate();
    if (m_dispSpeed != 0) {
        m_isAllCharDisplayed = false;
        scheduleUpdate();
    } else {
        dispAllCharacters();
    }
}

void LabelAttributedBMFont::dispAllCharacters() {
    if (m_isAllCharDisplayed) {
        return;
    }
    m_isAllCharDisplayed = true;
    unscheduleUpdate();
    if (hasCurrentPage()) {
        // Passing true here would clear m_isAllCharDisplayed again, and the next touch would show
        // the same page instead of moving on.
        setString(m_pages[m_currentPage], false);
    }
}

void LabelAttributedBMFont::update(float) {
    if (m_dispSpeed == 0) {
        dispAllCharacters();
        return;
    }
    if (!hasCurrentPage()) {
        unscheduleUpdate();
        return;
    }
    const std::u16string page = engine::utf8ToUtf16(m_pages[m_currentPage]);
    // The string on the label is itself the progress counter. With speed 5 a page of 12 units goes
    // 0, 5, 10, 12.
    const size_t shown = static_cast<size_t>(getStringLength());
    if (shown < page.size()) {
        const unsigned int frame = engine::Director::getInstance()->getTotalFrames();
        // A cycle of 0 steps at every update and is tested first, or the modulo would divide by
        // zero.
        if (m_dispCycle == 0 || frame % m_dispCycle == 0) {
            size_t next = std::min(page.size(), shown + m_dispSpeed);
            // Half a letter would show as a replacement letter for one step.
            if (next < page.size() && isHighSurrogate(page[next - 1]) && isLowSurrogate(page[next])) {
                // At speed 2, a page of one plain letter, a surrogate pair and another letter goes
                // from 2 to 3 here, so the pair appears whole.
                ++next;
            }
            setString(engine::utf16ToUtf8(page.substr(0, next)), false);
        }
        return;
    }
    m_isAllCharDisplayed = true;
    unscheduleUpdate();
    // The same callback as in onTouchEnded: here it runs once a page has been typed out, with
    // m_currentPage still on that page; there, once the number is past the last page. A page
    // completed by touch doesn't run it here.
    if (m_callback) {
        engine::RefPtr<LabelAttributedBMFont> keep(this);
        Callback callback = m_callback;
        callback(this);
    }
}

void LabelAttributedBMFont::addKeyWord(const std::string& keyword, const engine::Color3B& color) {
    if (keyword == "\n") {
        engine::logWarning(kLogArea, "LabelAttributedBMFont addKeyWord() keyword is newline character!!!");
        return;
    }
    // A word may be added twice; where entries cover the same letter, the later one's colour wins
    // in searchKeywordsIndex.
    m_keyWords.emplace_back(keyword, color);
    searchKeywordsIndex();
}

void LabelAttributedBMFont::removeKeyWord(const std::string& keyword) {
    auto found = std::find_if(m_keyWords.begin(), m_keyWords.end(),
                              [&](const auto& entry) { return entry.first == keyword; });
    if (found == m_keyWords.end()) {
        engine::logWarning(kLogArea, "LabelAttributedBMFont not found keyword:%s", keyword.c_str());
        return;
    }
    // Only the word list changes here; the index map is rebuilt by the next searchKeywordsIndex.
    m_keyWords.erase(found);
}

void LabelAttributedBMFont::initKeyWordsVisualInfo() {
    m_keyWordsVisualInfo.clear();
    updateColor();
}

// For the page "ab\ncd" the keyword "cd" gets indexes 2 and 3, and "bc" is found across the line
// break.
void LabelAttributedBMFont::searchKeywordsIndex() {
    if (!hasCurrentPage()) {
        return;
    }
    // Line breaks have no letter quad, so the letters are counted without them.
    const std::string text = replace(m_pages[m_currentPage], "\n", "");
    if (text.empty()) {
        return;
    }
    m_keyWordsVisualInfo.clear();
    for (const auto& [keyword, color] : m_keyWords) {
        if (keyword.empty()) {
            continue;
        }
        const int length = static_cast<int>(engine::utf8ToUtf16(keyword).size());
        // UTF-16 units of text[0, counted), carried from one occurrence to the next.
        size_t counted = 0;
        int index = 0;
        for (size_t at = text.find(keyword); at != std::string::npos;
             at = text.find(keyword, at + keyword.size())) {
            // Turns the byte offset into a letter index by counting just the piece since the last
            // hit. With three-byte letters, hits at bytes 9 and 18 add 3 and 3, giving indexes 3
            // and 6.
            index += static_cast<int>(engine::utf8ToUtf16(text.substr(counted, at - counted)).size());
            counted = at;
            for (int i = 0; i < length; ++i) {
                m_keyWordsVisualInfo[index + i] = color;
            }
        }
    }
    updateColor();
}

void LabelAttributedBMFont::updateColor() {
    // Keyword letters fade with the label (their alpha is the label's displayed opacity), so a
    // window that fades out takes its coloured words with it.
    const engine::Color4B base = getBaseColor();
    const unsigned opacity = getDisplayedOpacity();
    const bool premultiplied = isOpacityModifyRGB();
    // The map can hold indexes beyond this count while a page is being typed; they wait there for
    // a later call.
    const int count = getLetterQuadCount();
    for (int i = 0; i < count; ++i) {
        auto found = m_keyWordsVisualInfo.find(i);
        if (found == m_keyWordsVisualInfo.end()) {
            setLetterQuadColor(i, base);
            continue;
        }
        engine::Color3B color = found->second;
        if (premultiplied) {
            // With premultiplied alpha the blend no longer multiplies the colour by its alpha, so
            // that is done here.
            color =
                engine::Color3B(scaled(color.r, opacity), scaled(color.g, opacity), scaled(color.b, opacity));
        }
        setLetterQuadColor(i, engine::Color4B(color, static_cast<uint8_t>(opacity)));
    }
}
