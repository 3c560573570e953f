// Time to lay out a label of 1,000 letters (mostly Japanese, wrapped at a width) against
// FreeType's raw glyph loading of the same letters, both in this process. The label's glyphs
// are in its atlas after the first layout, so the steady state measured here is what setString
// costs a page of the story; the first (cold) layout is printed too.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/platform/HeadlessShell.h"
#include "engine/scene/Director.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/FontFreeType.h"
#include "engine/text/Label.h"
#include "engine/text/TextUtils.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename Work>
double medianSeconds(int rounds, Work&& work) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main() {
    engine::HeadlessShell shell;
    if (!shell.init(64, 64)) {
        engine::logError("bench-label", "no headless GL context");
        return 1;
    }
    const std::string phrase =
        "今日はいい天気だね。一緒に校庭を歩かない？ Kestro reads a story page by page. ";
    std::string text;
    while (engine::utf8ToUtf16(text).size() < 1000) {
        text += phrase;
    }
    std::u32string letters = engine::utf8ToUtf32(text);
    letters.resize(1000);
    std::u16string units;
    for (char32_t c : letters) {
        units.push_back(static_cast<char16_t>(c));
    }
    text = engine::utf16ToUtf8(units);

    engine::Label* label =
        engine::Label::createWithTTF("", "fonts/Migu-1C-Bold.ttf", 30, engine::Size(560, 0));
    label->retain();
    auto coldStart = Clock::now();
    label->setString(text);
    double cold = std::chrono::duration<double>(Clock::now() - coldStart).count();

    const int rounds = 200;
    std::string other = text + " ";
    bool flip = false;
    double layout = medianSeconds(rounds, [&] {
        // Alternate two texts so that every call really lays out again.
        label->setString(flip ? text : other);
        flip = !flip;
    });

    std::unique_ptr<engine::FontFreeType> face = engine::FontFreeType::create("fonts/Migu-1C-Bold.ttf", 30);
    if (!face) {
        return 1;
    }
    double raw = medianSeconds(rounds, [&] {
        for (char32_t c : letters) {
            face->loadGlyph(c);
        }
    });

    std::printf("1000 letters, %d lines: cold layout %.1f us, layout %.1f us, raw glyph loading %.1f us\n",
                label->getStringNumLines(), cold * 1e6, layout * 1e6, raw * 1e6);
    std::printf("label: ratio %.2f (baseline FreeType raw glyph loading of the same 1000 letters)\n",
                layout / raw);
    label->release();
    engine::Director::destroyInstance();
    engine::AutoreleasePool::getInstance()->drain();
    return 0;
}
