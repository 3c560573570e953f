#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/math/Color.h"
#include "engine/text/Label.h"

namespace engine {
class Event;
class EventListenerTouchOneByOne;
class Touch;
}  // namespace engine

// A bitmap-font label that shows a list of pages one after the other, reveals each page a few
// letters at a time (a typewriter) and draws every occurrence of a registered keyword in that
// keyword's colour.
//
// Pages: the first page is current after setPages(); a tap first completes the page being
// revealed, the next tap moves to the following page and reveals it, and a tap on the last
// complete page reports through the callback. Past the last page further taps are only logged.
//
// Reveal: after start(), a step happens on each frame whose global frame number is divisible by
// the disp cycle and adds disp speed letters (UTF-16 units; a surrogate pair is never split). When
// the whole page is shown by itself the callback runs, on the next update. Disp speed 0 shows the
// page at once and never runs the callback.
//
// Keywords: the colour map is rebuilt from the whole current page (not from the part on screen)
// when a page starts and when a keyword is added. Letters are indexed as the label's letter
// quads are: UTF-16 units of the page with its line breaks removed, so a keyword is found across
// a line break. A later keyword overwrites the colour of letters an earlier one coloured.
//
// Page texts and keywords are outside text: malformed UTF-8 shows as replacement letters and
// never makes the label read outside a string. Main thread only.
class LabelAttributedBMFont : public engine::Label {
public:
    using Callback = std::function<void(LabelAttributedBMFont*)>;
    using ChangedPageCallback = std::function<void(int)>;

    // A label with no pages, disp speed 0 and no touch listener (what the layout loader makes).
    // Autoreleased; null when memory is short.
    static LabelAttributedBMFont* create();
    // A label of one page; see the next.
    static LabelAttributedBMFont* createWithBMFont(const std::string& fntFile, const std::string& text,
                                                   engine::TextHAlignment alignment, float maxLineWidth,
                                                   const engine::Vec2& imageOffset);
    // A label of `pages` in the bitmap font `fntFile`, wrapped at `maxLineWidth`, made ready to
    // reveal with initWithPages(). The alignment is not applied (the label keeps the left one).
    // Null when the font cannot be used (the engine has named the file in a diagnostic line).
    // Autoreleased.
    static LabelAttributedBMFont* createWithBMFont(const std::string& fntFile,
                                                   const std::vector<std::string>& pages,
                                                   engine::TextHAlignment alignment, float maxLineWidth,
                                                   const engine::Vec2& imageOffset);

    // DispIndex is carried for the screens that use the label; the label never reads it.
    virtual unsigned int getDispIndex() const { return m_dispIndex; }
    virtual void setDispIndex(unsigned int index) { m_dispIndex = index; }
    // Frames per reveal step; 0 reveals on every frame.
    virtual unsigned int getDispCycle() const { return m_dispCycle; }
    virtual void setDispCycle(unsigned int cycle) { m_dispCycle = cycle; }
    // Letters per reveal step; 0 shows the whole page at once.
    virtual unsigned int getDispSpeed() const { return m_dispSpeed; }
    virtual void setDispSpeed(unsigned int speed) { m_dispSpeed = speed; }
    virtual bool getIsAllCharDisplayed() const { return m_isAllCharDisplayed; }
    virtual void setIsAllCharDisplayed(bool displayed) { m_isAllCharDisplayed = displayed; }

    // Disp speed 1, disp cycle 5, setPages(pages), and a touch listener that takes every touch
    // (swallowing it) at the label's place in the scene graph; a second call replaces the
    // listener of the first.
    virtual bool initWithPages(const std::vector<std::string>& pages);
    // Claims every touch.
    virtual bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    // A tap: completes the page, or moves to the next page, or reports the end (see above).
    virtual void onTouchEnded(engine::Touch* touch, engine::Event* event);
    // Shows `text`. With `reset` it also clears the all-displayed flag and rebuilds the colour
    // map from the current page (with no current page the map is left as it is).
    virtual void setString(const std::string& text, bool reset);
    using engine::Label::setString;

    // Replaces the pages and makes the first one current, showing nothing of it yet.
    void setPages(const std::vector<std::string>& pages);
    const std::vector<std::string>& getPages() const { return m_pages; }
    // The current page (from 0); equal to the number of pages once the reader tapped past the
    // last one, and with no pages.
    size_t getCurrentPage() const { return m_currentPage; }

    // Starts revealing the current page (or shows it whole with disp speed 0).
    void start();
    // Shows the whole current page at once and stops the reveal, without the callback. Does
    // nothing when the page is already all shown.
    void dispAllCharacters();

    // Registers a keyword and its colour and recolours the current page. A line break is refused
    // (one diagnostic line); an empty keyword colours nothing.
    void addKeyWord(const std::string& keyword, const engine::Color3B& color);
    // Drops the first registration of `keyword` (byte for byte); the letters already coloured
    // keep their colour until the next page. An unknown keyword gives one diagnostic line.
    void removeKeyWord(const std::string& keyword);
    const std::vector<std::pair<std::string, engine::Color3B>>& getKeyWords() const { return m_keyWords; }
    // Empties the colour map (the page draws in the label's colour until it is rebuilt).
    void initKeyWordsVisualInfo();
    // Letter index (UTF-16 units, line breaks removed) to keyword colour, for the current page.
    const std::map<int, engine::Color3B>& getKeyWordsVisualInfo() const { return m_keyWordsVisualInfo; }

    // Runs when a page's reveal completes by itself and when the reader taps after the last page.
    void setCallback(Callback callback) { m_callback = std::move(callback); }
    // Runs with the new page's index (from 0) when a tap moves to another page.
    void setCallbackChangedPage(ChangedPageCallback callback) { m_callbackChangedPage = std::move(callback); }

    void update(float dt) override;

protected:
    LabelAttributedBMFont();
    ~LabelAttributedBMFont() override;

    // Keyword letters take their keyword's colour, the others the label's; both fade with the
    // label's displayed opacity.
    void updateColor() override;

private:
    void _clear();
    void _destroy();
    bool hasCurrentPage() const { return m_currentPage < m_pages.size(); }
    // Rebuilds the colour map from the current page and recolours the letters.
    void searchKeywordsIndex();

    std::vector<std::string> m_pages;
    size_t m_currentPage;
    unsigned int m_dispIndex;
    unsigned int m_dispCycle;
    unsigned int m_dispSpeed;
    bool m_isAllCharDisplayed;
    Callback m_callback;
    ChangedPageCallback m_callbackChangedPage;
    std::vector<std::pair<std::string, engine::Color3B>> m_keyWords;
    std::map<int, engine::Color3B> m_keyWordsVisualInfo;
    engine::RefPtr<engine::EventListenerTouchOneByOne> m_touchListener;
};

// `text` with every occurrence of `find` replaced by `replacement`, each search starting where the
// previous replacement was put (so a match that the replacement completes is replaced too). An
// empty `find` changes nothing; a replacement that contains `find` is not searched again.
std::string replace(const std::string& text, const std::string& find, const std::string& replacement);
