// bench-page: the story player over the shipped prologue, headless. The main thread's CPU time
// from a tap on the last part of a page's text to the next page set up and drawn (the frames in
// between drawn too), against drawing one frame of that page; the story is loaded and its
// pictures and glyphs are warm (the chapter has been read once before). Each frame ends with
// glFinish, as a swap would, so the rasteriser's work on this thread counts. Also the process's
// peak resident memory while reading the whole chapter.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "ReaderSession.h"
#include "StoryReader.h"
#include "bench/support/BenchSupport.h"
#include "data/MasterDataManager.h"
#include "engine/base/Log.h"
#include "engine/platform/HeadlessShell.h"
#include "engine/render/GL.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "framework/KRResourceManager.h"
#include "story/EpisodeTitle.h"
#include "story/GameMain.h"
#include "story/GameManager.h"
#include "story/GameScene.h"
#include "story/SceneMasterData.h"
#include "story/StoryMasterData.h"
#include "tests/support/TempDirectory.h"

namespace {

const engine::Vec2 kScreenPoint(320, 700);
constexpr int kFramesPerSample = 60;

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

bool pageShown() {
    const GameMain* screen = storyread::findStoryScreen();
    return screen != nullptr && screen->getState() == GameMain::kStateIdle &&
           GameManager::getInstance()->getLoadState() == GameManager::kLoadStateShown;
}

// One frame as the shell shows it, finished.
void frame(storyread::ReaderSession& session) {
    session.step();
    glFinish();
}

// Taps through the chapter once, from where it is to its last page.
bool readThrough(storyread::ReaderSession& session) {
    GameManager* game = GameManager::getInstance();
    for (int taps = 0; taps < 2000; ++taps) {
        if (!session.stepUntil(
                [] {
                    return pageShown() ||
                           storyread::findStoryScreen()->getState() == GameMain::kStateQuestion;
                },
                30)) {
            return false;
        }
        if (game->isEndStory()) {
            return true;
        }
        if (storyread::findStoryScreen()->getState() == GameMain::kStateQuestion) {
            storyread::tapButton(
                reinterpret_cast<engine::Node*>(storyread::findStoryScreen()->getQuestionUI()), -1);
        } else {
            storyread::tapAt(kScreenPoint);
        }
        session.step();
    }
    return false;
}

}  // namespace

int main() {
    kestro_test::TempDirectory folder;
    storyread::ReaderSession session;
    std::string error;
    // No server: the bench stops before the end of the story.
    if (!session.start({"", folder.path(), "http://127.0.0.1:9"}, &error)) {
        engine::logError("bench-page", "%s", error.c_str());
        return 1;
    }
    for (const char* const* layout = GameScene::kPreloadLayouts; *layout != nullptr; ++layout) {
        kestro::KRResourceManager::s_pInstance->loadCcbi(*layout, 1);
    }
    const long startKilobytes = bench::peakKilobytes();
    GameManager* game = GameManager::getInstance();
    game->setTransLang(1);
    if (!game->loadGame(1, 1)) {
        engine::logError("bench-page", "the shipped content has no prologue");
        return 1;
    }
    game->startGame([] {});
    session.stepUntil([] { return storyread::topDialog() != nullptr; });
    auto* card = dynamic_cast<EpisodeTitle*>(storyread::topDialog());
    if (card != nullptr) {
        session.stepUntil([card] { return !card->isLocked(); });
        storyread::tapButton(card, -1);
        session.stepUntil([] { return storyread::topDialog() == nullptr; });
    }
    if (!readThrough(session)) {
        engine::logError("bench-page", "the prologue could not be read through");
        return 1;
    }
    const long readKilobytes = bench::peakKilobytes();
    const size_t textures = engine::TextureCache::getInstance()->getTextureCount();

    // The second reading, timed: from page 1 again on the same screen.
    game->loadGame(1, 1);
    game->setRestartDisplay(true);
    std::vector<double> advances;
    std::vector<double> frames;
    int framesPerAdvance = 0;
    while (!game->isEndStory()) {
        if (!session.stepUntil(
                [] {
                    return pageShown() ||
                           storyread::findStoryScreen()->getState() == GameMain::kStateQuestion;
                },
                30)) {
            break;
        }
        GameMain* screen = storyread::findStoryScreen();
        if (screen->getState() == GameMain::kStateQuestion) {
            storyread::tapButton(reinterpret_cast<engine::Node*>(screen->getQuestionUI()), -1);
            session.step();
            continue;
        }
        const SceneMasterData* page = game->getCurrentSceneMasterData();
        const StoryMasterData* story = MasterDataManager::getInstance()->getStory(game->getStoryId());
        const SceneMasterData* next = static_cast<size_t>(page->getPageId()) < story->getSceneList().size()
                                          ? story->getSceneList()[static_cast<size_t>(page->getPageId())]
                                          : nullptr;
        // Timed: an advance into a plain page without a wipe, quake or burst-out, which is set up
        // and drawn within a few frames.
        bool plain = next != nullptr && next->getSceneTypeId() == SceneMasterData::kSceneTypePlain &&
                     next->getEffectId() == 0;
        for (const SceneMasterData::CharacterStatus& status :
             next != nullptr ? next->getCharacterData() : std::vector<SceneMasterData::CharacterStatus>{}) {
            plain = plain && status.animationId == 0;
        }
        if (plain) {
            double start = threadSeconds();
            for (int i = 0; i < kFramesPerSample; ++i) {
                frame(session);
            }
            frames.push_back((threadSeconds() - start) / kFramesPerSample);
        }
        const int before = game->getPageId();
        const double start = threadSeconds();
        storyread::tapAt(kScreenPoint);
        int count = 0;
        do {
            frame(session);
            ++count;
        } while (!pageShown() && storyread::findStoryScreen()->getState() != GameMain::kStateQuestion &&
                 count < 600);
        const double spent = threadSeconds() - start;
        if (plain && game->getPageId() != before) {
            advances.push_back(spent);
            framesPerAdvance = std::max(framesPerAdvance, count);
        }
    }
    if (advances.empty() || frames.empty()) {
        engine::logError("bench-page", "no page advance was timed");
        return 1;
    }
    const double advance = median(advances);
    const double oneFrame = median(frames);
    std::printf(
        "peak resident memory: %ld KiB after start-up, %ld KiB after reading the prologue (+%ld KiB; "
        "%zu pictures in the texture cache, held in this process by the software GL)\n",
        startKilobytes, readKilobytes, readKilobytes - startKilobytes, textures);
    std::printf(
        "tap to next page set up and drawn: %.2f ms CPU (median of %zu advances, at most %d frames)\n",
        advance * 1e3, advances.size(), framesPerAdvance);
    std::printf("one frame of the same page:        %.2f ms CPU (median of %zu pages, %d frames each)\n",
                oneFrame * 1e3, frames.size(), kFramesPerSample);
    std::printf("page: ratio %.2f (baseline one frame of the same page, main-thread CPU)\n",
                advance / oneFrame);
    return 0;
}
