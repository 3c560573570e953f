// CPU time of one frame of a page-like scene (full-screen background, three character sprites
// 600 pixels tall, a text window with 200 letters of Japanese text, six buttons with captions)
// against a baseline frame that clears and draws one full-screen textured quad. Both run headless
// in this process; each frame ends with glFinish, as a swap would. The time counted is the main
// thread's CPU time per frame, rasterising included: with Mesa's software rasteriser the pixels
// (the page covers about two and a half screens) cost far more than the engine's traversal and
// batching. The part up to GL's queue is printed too. Then the same for a real page of the
// shipped content on the story screen (its background, three characters, a text of 200 letters
// in the text window, the overlay buttons), with its draw calls.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "ReaderSession.h"
#include "StoryReader.h"
#include "data/MasterDataManager.h"
#include "data/SaveManager.h"
#include "data/UserSaveData.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/platform/HeadlessShell.h"
#include "engine/render/GL.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/text/Label.h"
#include "engine/text/TextUtils.h"
#include "framework/KRResourceManager.h"
#include "story/GameMain.h"
#include "story/GameManager.h"
#include "story/GameScene.h"
#include "story/GameText.h"
#include "story/SceneMasterData.h"
#include "story/StoryMasterData.h"
#include "tests/support/TempDirectory.h"

namespace {

using namespace engine;

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

Texture2D* makeTexture(const std::string& key, int width, int height, uint8_t r, uint8_t g, uint8_t b,
                       bool cutout) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p =
                &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
            // A character's silhouette: an ellipse, transparent around it.
            float dx = (static_cast<float>(x) - width * 0.5f) / (width * 0.5f);
            float dy = (static_cast<float>(y) - height * 0.5f) / (height * 0.5f);
            bool inside = !cutout || dx * dx + dy * dy <= 1.0f;
            p[0] = static_cast<uint8_t>(r ^ (x & 15));
            p[1] = static_cast<uint8_t>(g ^ (y & 15));
            p[2] = b;
            p[3] = inside ? 255 : 0;
        }
    }
    Image image;
    image.initWithRgbaData(std::move(pixels), width, height, false);
    return TextureCache::getInstance()->addImage(image, key);
}

struct FrameCost {
    double engine;  // the frame up to GL's queue: updates, traversal, batching, submission
    double total;   // including the rasteriser's work that glFinish waits for on this thread
};

// Median main-thread CPU seconds per frame over `rounds` runs of `frames` frames.
FrameCost measure(HeadlessShell& shell, int frames, int rounds) {
    for (int i = 0; i < 30; ++i) {
        shell.stepFrame(1.0f / 60.0f);
        glFinish();
    }
    std::vector<double> engine, total;
    for (int round = 0; round < rounds; ++round) {
        double submitted = 0;
        double start = threadSeconds();
        for (int i = 0; i < frames; ++i) {
            double frameStart = threadSeconds();
            shell.stepFrame(1.0f / 60.0f);
            submitted += threadSeconds() - frameStart;
            glFinish();
        }
        total.push_back((threadSeconds() - start) / frames);
        engine.push_back(submitted / frames);
    }
    std::sort(engine.begin(), engine.end());
    std::sort(total.begin(), total.end());
    return FrameCost{engine[engine.size() / 2], total[total.size() / 2]};
}

Scene* baselineScene(Texture2D* background) {
    Scene* scene = Scene::create();
    Sprite* sprite = Sprite::createWithTexture(background);
    sprite->setPosition(320, 568);
    scene->addChild(sprite);
    return scene;
}

Scene* pageScene(Texture2D* background, Texture2D* character, Texture2D* window, Texture2D* button) {
    Scene* scene = baselineScene(background);
    for (int i = 0; i < 3; ++i) {
        Sprite* sprite = Sprite::createWithTexture(character);
        sprite->setPosition(140.0f + 180.0f * static_cast<float>(i), 600);
        scene->addChild(sprite, 1);
    }
    Scale9Sprite* box = Scale9Sprite::createWithSpriteFrame(
        SpriteFrame::createWithTexture(window, Rect(0, 0, 48, 48)), Rect(12, 12, 24, 24));
    box->setPreferredSize(Size(600, 300));
    box->setPosition(320, 200);
    box->setOpacity(200);
    scene->addChild(box, 2);
    // 200 letters of Japanese text.
    const std::string phrase = "今日はいい天気だね。一緒に校庭を歩かない？　放課後、図書室で待っているから。";
    std::string text;
    while (engine::Label::createWithTTF(text, "fonts/Migu-1C-Bold.ttf", 30)->getStringLength() < 200) {
        text += phrase;
    }
    Label* label = Label::createWithTTF(text, "fonts/Migu-1C-Bold.ttf", 30, Size(560, 270));
    label->setPosition(320, 200);
    scene->addChild(label, 3);
    for (int i = 0; i < 6; ++i) {
        Sprite* sprite = Sprite::createWithTexture(button);
        sprite->setPosition(60.0f + 104.0f * static_cast<float>(i), 1080);
        scene->addChild(sprite, 4);
        Label* caption = Label::createWithTTF("メニュー", "fonts/Migu-1C-Bold.ttf", 20);
        caption->setPosition(sprite->getPosition());
        scene->addChild(caption, 5);
    }
    return scene;
}

struct RealPage {
    FrameCost cost{};
    unsigned drawCalls = 0;
    std::string where;
};

// The first page of the shipped stories with three characters on stage and a speaker.
const SceneMasterData* findCrowdedPage() {
    MasterDataManager* master = MasterDataManager::getInstance();
    for (StoryMasterData* story : master->getStoryList()) {
        if (story->getSceneList().empty()) {
            master->loadSceneMasterData(story->getStoryId());
        }
        for (const SceneMasterData* page : story->getSceneList()) {
            if (page->getCharacterData().size() == 3 && page->getSpeakerId() > 0 &&
                page->getEffectId() == 0 && page->getSceneTypeId() == SceneMasterData::kSceneTypePlain) {
                return page;
            }
        }
    }
    return nullptr;
}

// 200 letters of the story's own texts, one after another.
std::string twoHundredLetters(const StoryMasterData* story) {
    std::string text;
    size_t letters = 0;
    for (const SceneMasterData* page : story->getSceneList()) {
        for (char32_t letter : engine::utf8ToUtf32(page->getContext())) {
            if (letter == U'\n') {
                continue;
            }
            text += engine::codePointToUtf8(letter);
            if (++letters == 200) {
                return text;
            }
        }
    }
    return text;
}

bool measureRealPage(int frames, int rounds, RealPage* result) {
    kestro_test::TempDirectory folder;
    storyread::ReaderSession session;
    std::string error;
    if (!session.start({"", folder.path(), "http://127.0.0.1:9"}, &error)) {
        engine::logError("bench-frame", "%s", error.c_str());
        return false;
    }
    for (const char* const* layout = GameScene::kPreloadLayouts; *layout != nullptr; ++layout) {
        kestro::KRResourceManager::s_pInstance->loadCcbi(*layout, 1);
    }
    const SceneMasterData* page = findCrowdedPage();
    if (page == nullptr) {
        engine::logError("bench-frame", "no shipped page has three characters on stage");
        return false;
    }
    const StoryMasterData* story = MasterDataManager::getInstance()->getStory(page->getStoryId());
    const std::string save = "{\"episode_id\":" + std::to_string(story->getEpisodeId()) +
                             ",\"chapter_id\":" + std::to_string(story->getChapterId()) +
                             ",\"page_id\":" + std::to_string(page->getPageId()) +
                             ",\"point\":0,\"page_list\":[" + std::to_string(page->getPageId()) + "]}";
    engine::JsonPtr record(engine::Json::parse(save));
    std::unique_ptr<UserSaveData> saved(UserSaveData::create(record.get()));
    SaveManager::getInstance()->saveUserSaveData(saved.get());
    GameManager* game = GameManager::getInstance();
    game->setTransLang(1);
    if (!game->loadSaveData(story->getEpisodeId())) {
        return false;
    }
    game->startGame([] {});
    if (!session.stepUntil([game] {
            GameMain* screen = storyread::findStoryScreen();
            return screen != nullptr && screen->getState() == GameMain::kStateIdle &&
                   game->getLoadState() == GameManager::kLoadStateShown;
        })) {
        engine::logError("bench-frame", "the page did not come on screen");
        return false;
    }
    // The whole text drawn at once, as one long part would be.
    storyread::findStoryScreen()->getGameText()->getTextLabel()->setString(twoHundredLetters(story));
    result->cost = measure(session.shell(), frames, rounds);
    result->drawCalls = session.shell().getRenderer()->getLastFrameDrawCalls();
    result->where =
        "story " + std::to_string(page->getStoryId()) + ", page " + std::to_string(page->getPageId());
    return true;
}

struct SyntheticCosts {
    FrameCost baseline{};
    FrameCost page{};
    unsigned baselineCalls = 0;
    unsigned pageCalls = 0;
};

// The baseline and the page-like scene, each in its own shell of the test.
bool measureSynthetic(int frames, int rounds, SyntheticCosts* result) {
    HeadlessShell shell;
    if (!shell.init(640, 1136)) {
        engine::logError("bench-frame", "no headless GL context");
        return false;
    }
    Texture2D* background = makeTexture("bench/background", 640, 1136, 90, 120, 160, false);
    Texture2D* character = makeTexture("bench/character", 400, 600, 200, 170, 150, true);
    Texture2D* window = makeTexture("bench/window", 48, 48, 30, 30, 60, false);
    Texture2D* button = makeTexture("bench/button", 96, 64, 220, 200, 120, false);

    Director* director = Director::getInstance();
    director->runWithScene(baselineScene(background));
    result->baseline = measure(shell, frames, rounds);
    result->baselineCalls = shell.getRenderer()->getLastFrameDrawCalls();

    director->replaceScene(pageScene(background, character, window, button));
    result->page = measure(shell, frames, rounds);
    result->pageCalls = shell.getRenderer()->getLastFrameDrawCalls();
    // The caches go with the GL context they were made in.
    Director::destroyInstance();
    TextureCache::destroyInstance();
    GLProgramCache::destroyInstance();
    AutoreleasePool::getInstance()->drain();
    return true;
}

}  // namespace

int main() {
    const int frames = 300;
    const int rounds = 5;
    SyntheticCosts synthetic;
    RealPage real;
    if (!measureSynthetic(frames, rounds, &synthetic) || !measureRealPage(frames, rounds, &real)) {
        return 1;
    }
    const FrameCost& baseline = synthetic.baseline;
    const FrameCost& page = synthetic.page;
    std::printf("baseline frame: %.1f us CPU to submit, %.1f us with rasterising, %u draw calls\n",
                baseline.engine * 1e6, baseline.total * 1e6, synthetic.baselineCalls);
    std::printf("page frame:     %.1f us CPU to submit, %.1f us with rasterising, %u draw calls\n",
                page.engine * 1e6, page.total * 1e6, synthetic.pageCalls);
    std::printf("real page (%s): %.1f us CPU to submit, %.1f us with rasterising, %u draw calls\n",
                real.where.c_str(), real.cost.engine * 1e6, real.cost.total * 1e6, real.drawCalls);
    std::printf("page/baseline of the CPU to submit alone: %.2f; real page/baseline: %.2f\n",
                page.engine / baseline.engine, real.cost.total / baseline.total);
    std::printf(
        "frame: ratio %.2f (baseline clear and one full-screen textured quad, main-thread CPU per frame)\n",
        page.total / baseline.total);
    return 0;
}
