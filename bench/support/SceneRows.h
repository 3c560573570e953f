// Rows shaped like the game's scenes table (18 text columns), for the benchmarks' databases.
#pragma once

#include "data/KRSQLiteUtil.h"

#include <string>
#include <vector>

namespace bench {

// Generates synthetic rows whose values depend only on the arguments, so repeated runs produce
// identical text. The name list and the row builder spell out the same 18 columns in the same
// order; a column added, dropped or renamed in one must change in the other too, since nothing
// here ties them together.
inline const std::vector<std::string> kSceneColumns{
    "story_id",   "page_id",    "scene_type_id", "ticket_num",    "ruby",
    "billing_id", "speaker_id", "context",       "background_id", "background_shader_id",
    "bgm_id",     "se_id",      "point",         "transition_id", "original_background_id",
    "effect_id",  "duration",   "character_list"};

// Page `page` of story `story`; `i` varies the values from row to row.
inline KRSQLiteUtil::Row sceneRow(int story, int page, int i) {
    // The moduli give the varying columns cycles of several lengths. With i = 77, scene_type_id is
    // 1 + 77 % 4 = 2, ruby is 30 and billing_id is choice_77 because 7 divides 77, point is 77 % 3
    // * 5 = 10, and effect_id is 1 because 11 divides it.
    return {
        {"story_id", std::to_string(story)},
        {"page_id", std::to_string(page)},
        {"scene_type_id", std::to_string(1 + i % 4)},
        {"ticket_num", "0"},
        {"ruby", std::to_string(i % 7 == 0 ? 30 : 0)},
        {"billing_id", i % 7 == 0 ? "choice_" + std::to_string(i) : ""},
        {"speaker_id", std::to_string(i % 9)},
        {"context", "\xE3\x80\x8C[namae]\xE3\x80\x81\xE4\xBB\x8A\xE6\x97\xA5\xE3\x81\xAF page " +
                        std::to_string(page) + " of story " + std::to_string(story) +
                        ", a line of text that is about as long as a page holds.\xE3\x80\x8D"},
        {"background_id", std::to_string(100 + i % 40)},
        {"background_shader_id", "1"},
        {"bgm_id", std::to_string(i % 12)},
        {"se_id", std::to_string(i % 5)},
        {"point", std::to_string(i % 3 * 5)},
        {"transition_id", "0"},
        {"original_background_id", "0"},
        {"effect_id", std::to_string(i % 11 == 0 ? 1 : 0)},
        {"duration", "0.5"},
        {"character_list", "[{\"character_id\":" + std::to_string(i % 6 + 1) +
                               ",\"expression_id\":2,\"shader_id\":1,\"character_style_id\":1,"
                               "\"position_id\":3,\"animation_id\":0,\"duration\":0}]"},
    };
}

}  // namespace bench
