#pragma once

#include <string>

#include "engine/math/Size.h"
#include "engine/text/Label.h"

namespace kestro {

// Text fitting and paging for the engine's labels. The operations work on any engine label
// (labels that a layout created are plain engine labels), so each comes as a static function
// taking the label and as a member of this label kind. Main thread only.
class KRLabel : public engine::Label {
public:
    // The largest font size at which the text, wrapped at size.width, fits size.height, found
    // by halving and then growing by 2 points, and never above 25. A label that already fits
    // keeps its size.
    void fitWidth(const engine::Size& size) { fitWidth(this, size); }
    // Sets and lays out `text`; when it does not fit the label's box, shows its first page.
    void setText(const std::string& text) { setText(this, text); }
    // Shows page `page` (from 1) of `text`: the lines that fit the box, starting at
    // (page - 1) x lines per page. False, with the whole text left set, when the label has no
    // height or the text has fewer pages.
    bool loadPage(const std::string& text, int page) { return loadPage(this, text, page); }

    static void fitWidth(engine::Label* label, const engine::Size& size);
    static void setText(engine::Label* label, const std::string& text);
    static bool loadPage(engine::Label* label, const std::string& text, int page);

    // The number of pages `label` shows its current text in: ceil(lines x line height / height).
    static int getPageCount(const engine::Label* label);

private:
    KRLabel() = default;
};

}  // namespace kestro
