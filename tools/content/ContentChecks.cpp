// Checks that need every chapter at once.
#include "Readers_internal.h"

#include <algorithm>
#include <set>

namespace content {

namespace {

// The names checkChapter accepts for the variants of an ending chapter.
const char* const kEndings[] = {"happy", "good", "twins", "non_twins"};

std::string fileName(const Story& story) {
    const size_t slash = story.file.find_last_of('/');
    return slash == std::string::npos ? story.file : story.file.substr(slash + 1);
}

// The variant the game opens for a reader holding `points`: the largest lower bound not above
// the points, else the smallest bound; ties go to the first in id order.
const Story* chosenVariant(const std::vector<const Story*>& variants, int points) {
    const Story* best = nullptr;
    for (const Story* story : variants) {
        if (story->lower <= points && (!best || story->lower > best->lower)) {
            best = story;
        }
    }
    if (best) {
        return best;
    }
    // Reached only when each bound lies above the points: with bounds 2 and 5, a reader holding 0
    // gets the variant with 2.
    for (const Story* story : variants) {
        if (!best || story->lower < best->lower) {
            best = story;
        }
    }
    return best;
}

// Checks the variants of one chapter against each other and against the point sums readers can
// arrive with. The list must not be empty, since its first element supplies the episode and
// chapter ids that all of them share.
void checkChapter(const std::vector<const Story*>& variants, const std::set<int>& reachable,
                  Diagnostics& diagnostics) {
    const Story& first = *variants.front();
    for (size_t i = 0; i < variants.size(); ++i) {
        // Comparing only with earlier variants reports each clashing pair once, at the later of
        // the two.
        for (size_t j = 0; j < i; ++j) {
            if (variants[i]->lower == variants[j]->lower) {
                diagnostics.error(variants[i]->where, "this variant has the same lower bound (" +
                                                          std::to_string(variants[i]->lower) + ") as " +
                                                          fileName(*variants[j]) +
                                                          ": only one would ever be chosen");
            }
            if (!variants[i]->name.empty() && variants[i]->name == variants[j]->name) {
                diagnostics.error(variants[i]->where, "this variant has the same name (" + variants[i]->name +
                                                          ") as " + fileName(*variants[j]));
            }
        }
    }
    // Episode 1 is exempt from the ending names; in other episodes an unnamed variant of chapter
    // 12 is an error as well.
    if (first.chapterId == 12 && first.episodeId != 1) {
        for (const Story* story : variants) {
            if (std::find(std::begin(kEndings), std::end(kEndings), story->name) == std::end(kEndings)) {
                diagnostics.error(story->where,
                                  "chapter 12 is the ending chapter: each of its variants is named "
                                  "happy, good, twins or non_twins ('variant lower <n> name <ending>')");
            }
        }
    }
    if (variants.size() < 2 || reachable.empty()) {
        return;  // a chapter's only story is opened whatever the points
    }
    const Story* lowest = *std::min_element(
        variants.begin(), variants.end(), [](const Story* a, const Story* b) { return a->lower < b->lower; });
    // The set is sorted, so its first element is the smallest sum. Testing that one is enough: a
    // bound that admits the least points admits all larger sums too.
    const int least = *reachable.begin();
    if (lowest->lower > least) {
        diagnostics.error(lowest->where, "the variants' bounds leave a gap: a reader can reach chapter " +
                                             std::to_string(first.chapterId) + " holding " +
                                             std::to_string(least) + " points, below the lowest bound " +
                                             std::to_string(lowest->lower) + "; give this variant lower " +
                                             std::to_string(least) + " or less (for example -1000)");
    }
    // Tries each reachable sum with the same choice the game makes. With sums 0 and 3 and bounds
    // -1000, 2 and 5, the variant with 5 is never picked and gets the warning.
    for (const Story* story : variants) {
        bool chosen = false;
        for (int points : reachable) {
            chosen = chosen || chosenVariant(variants, points) == story;
        }
        if (!chosen) {
            diagnostics.warning(story->where, "no reader reaches this variant by points: at chapter " +
                                                  std::to_string(first.chapterId) + " a reader holds " +
                                                  std::to_string(least) + " to " +
                                                  std::to_string(*reachable.rbegin()) + " points");
        }
    }
}

}  // namespace

// Groups the stories by episode and chapter, then walks each episode's chapters in order while
// carrying the set of point sums a reader may hold. Chapters are visited only for episodes in
// content.episodes; readStories reports files of an unlisted episode itself.
void checkStories(const Content& content, Diagnostics& diagnostics) {
    std::map<int, std::map<int, std::vector<const Story*>>> chapters;  // episode -> chapter -> variants
    for (const Story& story : content.stories) {
        chapters[story.episodeId][story.chapterId].push_back(&story);
    }
    // Collected over the stories of all episodes, so a still counts as shown even when another
    // episode's page uses it.
    std::set<int> shownImages;
    for (const Story& story : content.stories) {
        for (const Page& page : story.pages) {
            shownImages.insert(page.backgroundId);
        }
    }
    for (const Episode& episode : content.episodes) {
        const auto found = chapters.find(episode.id);
        if (found == chapters.end()) {
            diagnostics.error(episode.where, "episode " + std::to_string(episode.id) +
                                                 " has no chapters (ep" + (episode.id < 10 ? "0" : "") +
                                                 std::to_string(episode.id) + "/ch01.txt)");
            continue;
        }
        for (size_t i = 0; i < episode.stills.size(); ++i) {
            if (!shownImages.count(episode.stillIds[i])) {
                diagnostics.warning(episode.where, "still " + episode.stills[i] +
                                                       " is never shown (@still), so no reader unlocks it");
            }
        }
        // Chapters follow each other from 1: the game ends the episode at the first missing one.
        int expected = 1;
        // Readers start an episode with 0 points, so nothing carries over from one episode to the
        // next.
        std::set<int> reachable{0};
        for (const auto& [chapter, variants] : found->second) {
            if (chapter != expected) {
                diagnostics.error(variants.front()->where,
                                  "episode " + std::to_string(episode.id) + " has no chapter " +
                                      std::to_string(expected) +
                                      " before this one: chapters count from 1 without gaps");
            }
            // Continues from the chapter found, so one gap gives one error: chapters 1, 2, 4, 5
            // are reported at 4 only.
            expected = chapter + 1;
            checkChapter(variants, reachable, diagnostics);
            // Each sum leads to one variant, and only that variant's totals are added to it. From
            // sum 0, a story with totals 0 and 3 gives 0 and 3; if 3 then opens a variant with
            // totals -1 and 2, the next chapter can start with 2 or 5. The set merges equal sums,
            // which keeps it small.
            std::set<int> next;
            for (int points : reachable) {
                if (const Story* story = chosenVariant(variants, points)) {
                    for (int total : story->pointTotals) {
                        next.insert(points + total);
                    }
                }
            }
            reachable.swap(next);
        }
    }
}

}  // namespace content
