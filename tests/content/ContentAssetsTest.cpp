// The pictures and sounds the build makes from content/art and content/sound: that the names
// the stories may use exist, that each file is what the screens expect of it, and that the music
// loops without a seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "engine/audio/AudioDecoder.h"
#include "engine/render/Image.h"
#include "engine/storage/FileUtils.h"

namespace {

// The first word of every line that is not blank or a comment.
std::vector<std::string> manifestPaths(const std::string& relative) {
    // The manifest is read from the source tree, not from the built resources. If it cannot be
    // opened, the loop below does not run and the result is an empty list, which the callers' own
    // checks must catch.
    std::ifstream in(std::string(KESTRO_SOURCE_DIR) + "/" + relative);
    std::vector<std::string> paths;
    std::string line;
    while (std::getline(in, line)) {
        // Without a '#', find gives npos and substr keeps the whole line. A '#' anywhere starts a
        // comment, even inside a word, so a path cannot contain one.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string first;
        // Extraction skips leading blanks and fails on a line with no word left. Later words on
        // the line are ignored: "bg/black.png x y" yields "bg/black.png".
        if (words >> first) {
            paths.push_back(first);
        }
    }
    return paths;
}

std::string resource(const std::string& path) {
    // Pictures are loaded by the resolved path; the sound tests hand their relative path straight
    // to the decoder instead.
    return engine::FileUtils::getInstance()->fullPathForFilename(path);
}

bool loadPicture(const std::string& path, engine::Image& image) {
    return rendertest::loadPng(resource(path), image);
}

// The pictures the story sources may name (backgrounds, masks, sprites, stills) and those the
// screens need (banners, the UI kit).
std::vector<std::string> namedPictures() {
    std::vector<std::string> names;
    for (const char* bg : {"station_evening",
                           "station_day",
                           "bookshop_day",
                           "bookshop_evening",
                           "bookshop_night",
                           "harbor_day",
                           "harbor_evening",
                           "harbor_night",
                           "lighthouse_day",
                           "lighthouse_evening",
                           "lighthouse_night",
                           "street_day",
                           "street_evening",
                           "beach_day",
                           "beach_evening",
                           "hotel_day",
                           "hotel_night",
                           "room_day",
                           "room_night",
                           "festival_night",
                           "shrine_day",
                           "shrine_evening",
                           "storm_night",
                           "black",
                           "white"}) {
        names.push_back(std::string("bg/") + bg + ".png");
    }
    for (const char* rule : {"wipe_left", "wipe_down", "circle", "blinds", "diagonal"}) {
        names.push_back(std::string("rule/") + rule + ".png");
    }
    // Eight character and style pairs times six expressions give 48 pictures, such as
    // "chara/minato/work_shy.png". A style added here must come with the full set of expressions.
    const std::map<std::string, std::vector<std::string>> styles = {
        {"minato", {"casual", "work"}}, {"reiji", {"casual", "suit"}}, {"sota", {"casual"}},
        {"ritsu", {"casual"}},          {"chizuru", {"casual"}},       {"miu", {"casual"}},
    };
    for (const auto& [key, list] : styles) {
        for (const std::string& style : list) {
            for (const char* expression : {"normal", "smile", "sad", "surprised", "angry", "shy"}) {
                names.push_back("chara/" + key + "/" + style + "_" + expression + ".png");
            }
        }
    }
    for (const char* still :
         {"prologue_arrival", "minato_lamp", "minato_storm", "minato_fireworks", "minato_happy",
          "minato_twins", "minato_non_twins", "minato_good", "reiji_hotel", "sota_waves", "ritsu_piano"}) {
        names.push_back(std::string("still/") + still + ".png");
    }
    names.push_back("banner/banner_a.png");
    names.push_back("banner/banner_b.png");
    for (const char* page : {"page_1", "page_2", "page_3"}) {
        names.push_back(std::string("howto/") + page + ".png");
    }
    for (const char* item :
         {"text_window", "name_plate",         "panel",           "button",       "button_pressed",
          "icon_ticket", "icon_ending_ticket", "icon_ruby",       "icon_point",   "btn_settings",
          "btn_backlog", "btn_skip",           "btn_auto",        "btn_save",     "btn_language",
          "btn_close",   "btn_arrow_left",     "btn_arrow_right", "slider_track", "slider_progress",
          "slider_thumb"}) {
        names.push_back(std::string("ui/") + item + ".png");
    }
    names.push_back("img/bg/namaehenkou_box.png");
    return names;
}

TEST(ContentManifests, OfferEveryNamedAssetOnce) {
    std::vector<std::string> pictures = manifestPaths("content/art/manifest.txt");
    std::set<std::string> pictureSet(pictures.begin(), pictures.end());
    // The set drops repeats, so the two sizes agree only if no path occurs twice; three entries
    // with one repeated give 2 against 3.
    EXPECT_EQ(pictureSet.size(), pictures.size()) << "a picture is listed twice";
    // The check runs one way: a named picture must be in the manifest, but the manifest may list
    // further ones, such as those the nine-slice test loads.
    for (const std::string& name : namedPictures()) {
        EXPECT_EQ(pictureSet.count(name), 1u) << name << " is not in the art manifest";
    }
    std::vector<std::string> sounds = manifestPaths("content/sound/manifest.txt");
    std::set<std::string> soundSet(sounds.begin(), sounds.end());
    EXPECT_EQ(soundSet.size(), sounds.size()) << "a sound is listed twice";
    for (const char* name :
         {"bgm/title.m4a", "bgm/daily.m4a", "bgm/tension.m4a", "bgm/romance.m4a", "bgm/ending.m4a",
          "bgm/memory.m4a", "se/ket.m4a", "se/but.m4a", "se/page.m4a", "se/door.m4a", "se/footsteps.m4a",
          "se/chime.m4a", "se/wave.m4a", "se/thunder.m4a"}) {
        EXPECT_EQ(soundSet.count(name), 1u) << name << " is not in the sound manifest";
    }
}

// Every picture is built, readable, of its folder's size, and drawn as the screens place it.
TEST(ContentPictures, EachIsBuiltWithTheSizeAndShapeItsUseNeeds) {
    std::vector<std::string> pictures = manifestPaths("content/art/manifest.txt");
    // The list of named pictures alone has 116 entries. Without this stop, an empty manifest would
    // leave the loop below with nothing to do and the test would pass.
    ASSERT_GT(pictures.size(), 100u);
    for (const std::string& path : pictures) {
        engine::Image image;
        // A failed load ends the test here, because the size and pixel checks below need a decoded
        // image.
        ASSERT_TRUE(loadPicture(path, image)) << path << " was not built or is not a PNG";
        // The text before the first slash picks the rules, so "img/bg/namaehenkou_box.png" counts
        // as "img" and escapes the full-screen size of "bg". A path without a slash is taken whole
        // and fails in the last branch.
        std::string folder = path.substr(0, path.find('/'));
        int w = image.getWidth(), h = image.getHeight();
        if (folder == "bg" || folder == "still" || folder == "rule") {
            EXPECT_EQ(w, 640) << path;
            EXPECT_EQ(h, 1136) << path;
            // Full-screen pictures cover the screen: not one pixel lets the layer below through.
            const std::vector<uint8_t>& pixels = image.getPixels();
            // Pixels are four bytes each with alpha last, hence the start at 3 and the step of 4.
            for (size_t i = 3; i < pixels.size(); i += 4) {
                // This stops at the first bad pixel; going on could report up to 727,040 failures
                // for one picture. Byte i belongs to pixel i / 4: at width 640, byte 2563 is pixel
                // 640, reported as "0,1", the first pixel of the second row.
                ASSERT_EQ(pixels[i], 255) << path << " at " << (i / 4) % static_cast<size_t>(w) << ","
                                          << (i / 4) / static_cast<size_t>(w);
            }
        } else if (folder == "chara") {
            EXPECT_EQ(w, 480) << path;
            EXPECT_EQ(h, 960) << path;
            // Transparent around the head; the figure stands on the bottom edge at the centre.
            EXPECT_EQ(rendertest::pixelAt(image, 2, 2).a, 0) << path;
            // 477 mirrors the 2 of the line above in a width of 480, so both top corners are
            // probed.
            EXPECT_EQ(rendertest::pixelAt(image, 477, 2).a, 0) << path;
            // Row 959 is the last of 960, since y counts down from the top. A gap here would leave
            // the figure floating above the edge it is placed on.
            EXPECT_EQ(rendertest::pixelAt(image, 240, 959).a, 255) << path;
            EXPECT_EQ(rendertest::pixelAt(image, 240, 200).a, 255) << path << ": no face at the top centre";
        } else if (folder == "banner") {
            EXPECT_EQ(w, 600) << path;
            EXPECT_EQ(h, 160) << path;
        } else if (folder == "howto") {
            // A card on the instructions panel: opaque in the middle, clear at the rounded corners.
            EXPECT_EQ(w, 480) << path;
            EXPECT_EQ(h, 440) << path;
            EXPECT_EQ(rendertest::pixelAt(image, 0, 0).a, 0) << path;
            EXPECT_EQ(rendertest::pixelAt(image, 240, 220).a, 255) << path;
        } else if (folder == "img") {
            // One picture is accepted in this folder, and its size is left to the nine-slice test.
            EXPECT_EQ(path, "img/bg/namaehenkou_box.png") << path << " is in no known folder";
        } else {
            // Pictures in "ui" differ in size, so here they need only load. Another folder fails
            // until it gets a branch of its own.
            EXPECT_EQ(folder, "ui") << path << " is in no known folder";
        }
    }
}

TEST(ContentPictures, RuleMasksAreGreyRampsOverTheWholeRange) {
    // The same five names stand in namedPictures; a new mask has to be added in both places to be
    // covered by both tests.
    for (const char* rule : {"wipe_left", "wipe_down", "circle", "blinds", "diagonal"}) {
        engine::Image image;
        ASSERT_TRUE(loadPicture(std::string("rule/") + rule + ".png", image)) << rule;
        // Each bound starts at the opposite end, so the first sample sets both of them.
        int darkest = 255, lightest = 0;
        // Reading every third pixel both ways covers about a ninth of the mask, enough for a
        // smooth ramp.
        for (int y = 0; y < image.getHeight(); y += 3) {
            for (int x = 0; x < image.getWidth(); x += 3) {
                rendertest::Pixel p = rendertest::pixelAt(image, x, y);
                // Exact equality of the three channels lets the red one stand for the grey level
                // from here on.
                ASSERT_EQ(p.r, p.g) << rule;
                ASSERT_EQ(p.r, p.b) << rule;
                darkest = std::min(darkest, p.r);
                lightest = std::max(lightest, p.r);
            }
        }
        // Eight levels of slack at each end: a mask running from 8 to 247 still passes, one
        // starting at 9 does not.
        EXPECT_LE(darkest, 8) << rule;
        EXPECT_GE(lightest, 247) << rule;
    }
    // The wipes run the right way: the dark side switches first.
    engine::Image left, down;
    ASSERT_TRUE(loadPicture("rule/wipe_left.png", left));
    ASSERT_TRUE(loadPicture("rule/wipe_down.png", down));
    // Both probes lie 10 pixels in from opposite edges, on the middle line of the picture: 640 -
    // 10 = 630 here, and 1136 - 10 = 1126 for the downward wipe.
    EXPECT_LT(rendertest::pixelAt(left, 10, 568).r, rendertest::pixelAt(left, 630, 568).r);
    EXPECT_LT(rendertest::pixelAt(down, 320, 10).r, rendertest::pixelAt(down, 320, 1126).r);
}

// Between the insets a nine-slice picture must not change along the stretched direction, or
// stretching it would smear a detail. These are the insets content/art/README.md gives.
TEST(ContentPictures, NineSlicePiecesAreFlatBetweenTheirInsets) {
    struct Pieces {
        std::vector<std::string> paths;
        int width, height, left, top, right, bottom;
    };
    // The last four numbers are distances from each edge, in the order left, top, right, bottom.
    // The text window keeps 600 - 40 - 40 = 520 by 240 - 40 - 40 = 160 in the middle, the same
    // centre that ContentReferenceImagesTest.cpp writes as a rectangle, so the two must change
    // together.
    const Pieces table[] = {
        {{"ui/text_window.png"}, 600, 240, 40, 40, 40, 40},
        {{"ui/name_plate.png"}, 350, 64, 40, 31, 40, 32},
        {{"ui/panel.png"}, 160, 160, 48, 48, 48, 48},
        {{"ui/panel_header.png"}, 160, 72, 32, 32, 32, 12},
        {{"img/bg/namaehenkou_box.png"}, 120, 80, 24, 24, 24, 24},
        {{"ui/button.png", "ui/button_pressed.png", "ui/button_sub.png", "ui/button_sub_pressed.png"},
         240,
         88,
         32,
         38,
         32,
         40},
        {{"ui/choice.png", "ui/choice_pressed.png", "ui/choice_premium.png", "ui/choice_premium_pressed.png"},
         560,
         96,
         40,
         40,
         40,
         42},
    };
    // Alpha is compared like the colours, and a difference of two levels in a channel still counts
    // as equal.
    auto same = [](const rendertest::Pixel& a, const rendertest::Pixel& b) {
        return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2 &&
               std::abs(a.a - b.a) <= 2;
    };
    for (const Pieces& piece : table) {
        for (const std::string& path : piece.paths) {
            engine::Image image;
            ASSERT_TRUE(loadPicture(path, image)) << path;
            // The loops below take their bounds from the table, not from the image, so a smaller
            // picture would be read outside its pixels.
            ASSERT_EQ(image.getWidth(), piece.width) << path;
            ASSERT_EQ(image.getHeight(), piece.height) << path;
            // Pixels along each row between the left and right insets, then along each column
            // between the top and bottom insets, that differ from the first of their run.
            auto changesAlong = [&](bool rows) {
                // Lines run over the full height or width, so the edge strips are tested along
                // with the centre. The four corners, which are not stretched, are never compared.
                int lines = rows ? piece.height : piece.width;
                int from = rows ? piece.left : piece.top;
                // The end is exclusive. A button's rows run from 32 to 240 - 32 = 208 and its
                // columns from 38 to 88 - 40 = 48. The name plate's columns have a single pixel,
                // from 31 to 32, which is compared with itself.
                int to = rows ? piece.width - piece.right : piece.height - piece.bottom;
                int changes = 0;
                for (int line = 0; line < lines; ++line) {
                    auto at = [&](int i) {
                        return rows ? rendertest::pixelAt(image, i, line)
                                    : rendertest::pixelAt(image, line, i);
                    };
                    for (int i = from; i < to; ++i) {
                        // Comparing with the start of the run rather than the neighbour catches a
                        // slow gradient: in 100, 101, 102, 103 each step is within the tolerance,
                        // yet the last value is 3 away from the first.
                        changes += same(at(from), at(i)) ? 0 : 1;
                    }
                }
                return changes;
            };
            // A centre pixel may be counted in both directions; that does no harm, as the sum is
            // tested only for zero.
            int changes = changesAlong(true) + changesAlong(false);
            EXPECT_EQ(changes, 0) << path << ": pixels between the insets differ from their row or column";
        }
    }
}

// Root mean square of one channel over a stretch of frames. The stretch must lie inside the
// samples and must not be empty, since the sum is divided by its length. Samples of 300 and 400
// give the root of 125,000, about 354.
double rms(const std::vector<int16_t>& samples, size_t firstFrame, size_t frames, int channel) {
    double sum = 0;
    for (size_t i = firstFrame; i < firstFrame + frames; ++i) {
        // The two channels are interleaved, so frame i has its samples at i * 2 and i * 2 + 1.
        // Squaring as double keeps the sum of many loud samples from overflowing an int.
        double v = samples[i * 2 + static_cast<size_t>(channel)];
        sum += v * v;
    }
    return std::sqrt(sum / static_cast<double>(frames));
}

// Each piece lasts a minute or more and joins its end to its start without a gap: sound right
// up to the last sample (no padding, no fade) and a step across the join no larger than the
// steps the music itself takes.
TEST(ContentSounds, MusicLoopsWithoutASeam) {
    for (const char* name : {"title", "daily", "tension", "romance", "ending", "memory"}) {
        std::string path = std::string("bgm/") + name + ".m4a";
        std::shared_ptr<const engine::PcmData> pcm = engine::AudioDecoder::decodeFile(path);
        ASSERT_NE(pcm, nullptr) << path;
        EXPECT_GE(pcm->durationSeconds(), 60.0) << path;
        const std::vector<int16_t>& s = pcm->samples;
        size_t frames = pcm->frameCount();
        // With fewer than 256 frames the unsigned `frames - 256` below would wrap around to a huge
        // index.
        ASSERT_GT(frames, 44100u);
        // Each channel is judged by itself, so a silent or jumping one cannot hide behind the
        // other.
        for (int channel = 0; channel < 2; ++channel) {
            EXPECT_GT(rms(s, 0, 256, channel), 400.0) << path << ": silent start";
            EXPECT_GT(rms(s, frames - 256, 256, channel), 400.0) << path << ": silent end";
            std::vector<int> steps;
            steps.reserve(frames);
            // The last frame has no successor within the piece; its step back to the start is
            // measured apart, as the join.
            for (size_t i = 0; i + 1 < frames; ++i) {
                // The samples are promoted to int before the subtraction, so even the largest
                // step, 65,535, fits.
                steps.push_back(std::abs(s[(i + 1) * 2 + channel] - s[i * 2 + channel]));
            }
            // Puts the 99.9th percentile at its sorted place without sorting the rest. Of 100,000
            // steps, index 99,900 has 99 at least as large after it, so a few sharp attacks do not
            // raise the limit for the join. The steps are no longer in time order afterwards.
            std::nth_element(steps.begin(), steps.begin() + static_cast<ptrdiff_t>(steps.size() * 999 / 1000),
                             steps.end());
            int typical = steps[steps.size() * 999 / 1000];
            // This is the step heard when playback wraps from the last frame to the first.
            int join = std::abs(s[static_cast<size_t>(channel)] - s[(frames - 1) * 2 + channel]);
            EXPECT_LE(join, typical) << path << " channel " << channel << ": the loop jumps at its join";
        }
    }
}

TEST(ContentSounds, EffectsAreShortAndAudible) {
    for (const char* name : {"ket", "but", "page", "door", "footsteps", "chime", "wave", "thunder"}) {
        std::string path = std::string("se/") + name + ".m4a";
        std::shared_ptr<const engine::PcmData> pcm = engine::AudioDecoder::decodeFile(path);
        ASSERT_NE(pcm, nullptr) << path;
        EXPECT_GE(pcm->durationSeconds(), 0.1) << path;
        EXPECT_LE(pcm->durationSeconds(), 8.0) << path;
        int peak = 0;
        // Both channels are scanned together, so a loud moment in either is enough.
        for (int16_t v : pcm->samples) {
            // Widening to int matters for -32768, whose absolute value does not fit in int16_t.
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        }
        // Integer division gives 10,922, so the loudest sample must reach at least 10,923, about a
        // third of full scale.
        EXPECT_GT(peak, 32767 / 3) << path << " is too quiet";
    }
}

}  // namespace
