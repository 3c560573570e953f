/*
 * Checks how a scene row's image ids become textures: an id is looked up in the image master data,
 * the path found there is loaded, and the texture is shared through the cache under that path. The
 * fixture writes real PNG files and registers their paths before each test, and drops both
 * singletons afterwards so that no test sees another's images or textures.
 */
#include "data/MasterDataManager.h"
#include "engine/base/Log.h"
#include "engine/platform/HeadlessShell.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "story/SceneMasterData.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class SceneTextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_shell.init(64, 64));
        ASSERT_TRUE(MasterDataManager::create());
        engine::Image picture;
        // 8 × 4 pixels at four RGBA bytes each make 128 bytes; the width of 8 is what the first
        // test reads back.
        picture.initWithRgbaData(std::vector<uint8_t>(8 * 4 * 4, 200), 8, 4, false);
        ASSERT_TRUE(picture.saveToPngFile(m_dir.path() + "bg.png"));
        ASSERT_TRUE(picture.saveToPngFile(m_dir.path() + "rule.png"));
        // Image 3 gets a path but no file is written for it, so its lookup succeeds and only the
        // load fails.
        engine::JsonPtr images(Json::parse(
            R"([{"image_id":1,"path":")" + m_dir.path() + R"(bg.png"},{"image_id":2,"path":")" +
            m_dir.path() + R"(rule.png"},{"image_id":3,"path":")" + m_dir.path() + R"(missing.png"}])"));
        MasterDataManager::getInstance()->responseImageData(images.get());
    }
    void TearDown() override {
        MasterDataManager::destroy();
        engine::TextureCache::destroyInstance();
    }
    static std::unique_ptr<SceneMasterData> page(const std::string& row) {
        engine::JsonPtr json(Json::parse(row));
        return std::unique_ptr<SceneMasterData>(SceneMasterData::create(json.get()));
    }

    // Members are destroyed in reverse order, so the directory outlives the shell.
    kestro_test::TempDirectory m_dir;
    engine::HeadlessShell m_shell;
};

TEST_F(SceneTextureTest, TexturesComeFromTheCacheByImageId) {
    // The original background id is a string here, yet must resolve to the same image as the
    // number 1.
    auto withImages = page(R"({"background_id":1,"transition_id":2,"original_background_id":"1"})");
    engine::Texture2D* background = withImages->getBackgroundTexture();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->getPixelsWide(), 8);
    EXPECT_EQ(withImages->getRuleOriginalFileTexture(), background);  // one texture per file
    EXPECT_EQ(engine::TextureCache::getInstance()->getTextureForKey(m_dir.path() + "bg.png"), background);
    ASSERT_NE(withImages->getRuleFileTexture(), nullptr);
    // Both files hold identical pixels, so differing pointers show that textures are told apart by
    // path, not content.
    EXPECT_NE(withImages->getRuleFileTexture(), background);
}

TEST_F(SceneTextureTest, NoTextureWithoutAnImage) {
    const size_t before = engine::TextureCache::getInstance()->getTextureCount();
    // 0 and -1 name no image, while 7 is missing from the registered list.
    auto none = page(R"({"background_id":0,"transition_id":-1,"original_background_id":7})");
    EXPECT_EQ(none->getBackgroundTexture(), nullptr);
    EXPECT_EQ(none->getRuleFileTexture(), nullptr);
    EXPECT_EQ(none->getRuleOriginalFileTexture(), nullptr);  // id without a path
    {
        engine::LogCapture logged;
        EXPECT_EQ(page(R"({"background_id":3})")->getBackgroundTexture(), nullptr);  // the file is missing
        EXPECT_TRUE(logged.contains("is missing or empty")) << logged.text();
    }
    // Neither the unresolved ids nor the failed load may leave an entry in the cache.
    EXPECT_EQ(engine::TextureCache::getInstance()->getTextureCount(), before);
}

}  // namespace
