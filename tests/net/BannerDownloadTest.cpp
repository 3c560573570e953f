// The banner check of DownloadManager: the query to the banner service and the picture download,
// against two loopback recorders standing in for the banner service and the picture host, so
// that every kind of answer (hostile ones included) can be scripted.
#include "ApiFixture.h"

#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "tests/support/BlockingHttp.h"
#include "tests/support/RawHttpServer.h"

#include <filesystem>

using kestro_test::ApiTest;
using kestro_test::RawHttpServer;

namespace {

class BannerTest : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        api()->setBannerHost(m_service.url(""));
        engine::Image picture;
        picture.initWithRgbaData(std::vector<uint8_t>(4 * 6 * 2, 180), 6, 2, false);
        ASSERT_TRUE(picture.saveToPngFile(m_dir.path() + "source.png"));
        m_png = readWritableFile("source.png");
        picture.initWithRgbaData(std::vector<uint8_t>(4 * 3 * 3, 90), 3, 3, false);
        ASSERT_TRUE(picture.saveToPngFile(m_dir.path() + "source.png"));
        m_otherPng = readWritableFile("source.png");
        std::filesystem::remove(m_dir.path() + "source.png");
        m_pictures.answer("200 OK", m_png);
    }

    // The banner service answers with this item of "010001".
    void serviceAnswers(const std::string& item) {
        m_service.answer("200 OK", R"({"status":0,"responseList":{"010001":)" + item + "}}");
    }
    std::string banner(const std::string& image, const std::string& fileName,
                       const std::string& url = "https://example.invalid/campaign") {
        return R"({"image":")" + m_pictures.url(image) + R"(","filename":")" + fileName + R"(","url":")" +
               url + "\"}";
    }

    // One banner check, until it has been handled and the picture it fetches, when `fetches`,
    // has been answered.
    void check(bool fetches = false) {
        const size_t asked = m_service.requests().size();
        const size_t fetched = m_pictures.requests().size();
        DownloadManager::getInstance()->downloadBanner();
        EXPECT_TRUE(DownloadManager::getInstance()->isBusy());
        ASSERT_TRUE(runUntil([&] {
            return m_service.requests().size() > asked && !DownloadManager::getInstance()->isBusy();
        }));
        if (fetches) {
            EXPECT_TRUE(runUntil([&] { return m_pictures.requests().size() > fetched; }));
        }
        settle();
    }
    // Lets an answer on its way arrive and be handled.
    static void settle() {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
        runUntil([until] { return std::chrono::steady_clock::now() > until; });
    }

    static std::string setting(const std::string& key) {
        return KRLocalDataManager::getInstance()->getStringForKey(key);
    }

    RawHttpServer m_service;
    RawHttpServer m_pictures;
    std::string m_png;
    std::string m_otherPng;
};

}  // namespace

TEST_F(BannerTest, TheQueryNamesTheApplicationUnsigned) {
    serviceAnswers("{}");
    check();
    ASSERT_EQ(m_service.requests().size(), 1u);
    const std::string request = m_service.requests()[0];
    EXPECT_EQ(request.rfind("POST /api HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(request.find("Authorization"), std::string::npos);
    EXPECT_EQ(request.find("X-uuid"), std::string::npos);
    EXPECT_NE(request.find("\r\n\r\napi=%7B%22010001%22%3A%7B%22package_name%22%3A%22org.kestro.novel%22%2C%"
                           "22os_type%22%3A1%2C%22lang_id%22%3A2%7D%7D"),
              std::string::npos)
        << request;
}

TEST_F(BannerTest, APictureIsDownloadedOnlyWhenItChanged) {
    EXPECT_EQ(DownloadManager::getInstance()->getBanner(), nullptr);
    serviceAnswers(banner("/spring.png", "banner_top.png"));
    check(true);
    EXPECT_EQ(m_pictures.requests().size(), 1u);
    EXPECT_EQ(readWritableFile("banner_top.png"), m_png);
    EXPECT_EQ(setting("BANNER_IMAGE_PATH"), "banner_top.png");
    EXPECT_EQ(setting("BANNER_IMAGE_URL"), "https://example.invalid/campaign");
    EXPECT_EQ(setting("banner_top.png"), m_pictures.url("/spring.png"));
    engine::Texture2D* texture = DownloadManager::getInstance()->getBanner();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 6);
    EXPECT_EQ(DownloadManager::getInstance()->getBannerUrl(), "https://example.invalid/campaign");

    // The same picture with its file present: nothing fetched, the link may change.
    serviceAnswers(banner("/spring.png", "banner_top.png", "https://example.invalid/other"));
    check();
    EXPECT_EQ(m_pictures.requests().size(), 1u);
    EXPECT_EQ(setting("BANNER_IMAGE_URL"), "https://example.invalid/other");

    // The file went missing: fetched again.
    std::filesystem::remove(m_dir.path() + "banner_top.png");
    check(true);
    EXPECT_EQ(m_pictures.requests().size(), 2u);
    EXPECT_EQ(readWritableFile("banner_top.png"), m_png);

    // A new picture under the same name whose download fails: the previous banner stays whole.
    m_pictures.answer("404 Not Found", "gone");
    serviceAnswers(banner("/summer.png", "banner_top.png", "https://example.invalid/summer"));
    check(true);
    EXPECT_EQ(m_pictures.requests().size(), 3u);
    EXPECT_EQ(readWritableFile("banner_top.png"), m_png);
    EXPECT_EQ(setting("banner_top.png"), m_pictures.url("/spring.png"));
    EXPECT_EQ(setting("BANNER_IMAGE_URL"), "https://example.invalid/other");

    // It arrives at the next check: the keys follow once it has been written, and the menu gets
    // the new picture, not the one the texture cache held under that name.
    m_pictures.answer("200 OK", m_otherPng);
    check(true);
    EXPECT_EQ(m_pictures.requests().size(), 4u);
    EXPECT_EQ(readWritableFile("banner_top.png"), m_otherPng);
    ASSERT_NE(DownloadManager::getInstance()->getBanner(), nullptr);
    EXPECT_EQ(DownloadManager::getInstance()->getBanner()->getPixelsWide(), 3);
    EXPECT_EQ(setting("banner_top.png"), m_pictures.url("/summer.png"));
    EXPECT_EQ(setting("BANNER_IMAGE_URL"), "https://example.invalid/summer");
}

// Answers that cannot be used store nothing and fetch nothing; the check is free again after
// each of them.
TEST_F(BannerTest, AnAnswerThatCannotBeUsedStoresNothing) {
    const std::vector<std::string> items = {
        banner("/a.png", "../escape.png"),
        banner("/a.png", "sub/dir.png"),
        banner("/a.png", "/etc/passwd"),
        banner("/a.png", ".."),
        banner("/a.png", "."),
        banner("/a.png", "a..png"),
        banner("/a.png", "user.db"),
        banner("/a.png", "settings.kv"),
        banner("/a.png", "USER_STATUS_DATA"),
        banner("/a.png", "bad\\u0000name.png"),
        banner("/a.png", ""),
        banner("/a.png", "ok.png", ""),
        R"({"image":"","filename":"ok.png","url":"https://example.invalid/"})",
        R"({"image":5,"filename":"ok.png","url":"https://example.invalid/"})",
        R"({"filename":"ok.png"})",
        "[]",
        "\"banner\"",
    };
    const std::string before = localState();
    for (const std::string& item : items) {
        SCOPED_TRACE(item);
        serviceAnswers(item);
        check();
        EXPECT_FALSE(DownloadManager::getInstance()->isBusy());
    }
    for (const std::string& body : {std::string("<html>busy</html>"), std::string("{\"status\":0}"),
                                    std::string("{\"status\":0,\"responseList\":[1]}")}) {
        m_service.answer("200 OK", body);
        check();
    }
    m_service.answer("500 Internal Server Error", "");
    check();
    EXPECT_EQ(m_pictures.requests().size(), 0u);
    EXPECT_EQ(localState(), before);
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() + "../escape.png"));
    EXPECT_EQ(DownloadManager::getInstance()->getBanner(), nullptr);
}

TEST_F(BannerTest, ASecondCheckWhileTheFirstIsUnansweredDoesNothing) {
    const std::string body = R"({"status":0,"responseList":{"010001":)" + banner("/a.png", "b.png") + "}}";
    m_service.answer({{400, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                "\r\nConnection: close\r\n\r\n" + body}});
    DownloadManager::getInstance()->downloadBanner();
    DownloadManager::getInstance()->downloadBanner();
    ASSERT_TRUE(runUntil([] { return !DownloadManager::getInstance()->isBusy(); }));
    ASSERT_TRUE(runUntil([this] { return !m_pictures.requests().empty(); }));
    settle();
    EXPECT_EQ(m_service.requests().size(), 1u);
    EXPECT_EQ(m_pictures.requests().size(), 1u);
    EXPECT_EQ(setting("BANNER_IMAGE_PATH"), "b.png");
}

// With the reference server's banner host: downloaded once, not again while the banner stays,
// again after the host switched to its other picture.
TEST_F(ApiTest, TheBannerOfTheBannerHostIsFetchedOnlyWhenItChanged) {
    auto check = [] {
        DownloadManager::getInstance()->downloadBanner();
        ASSERT_TRUE(runUntil([] { return !DownloadManager::getInstance()->isBusy(); }));
    };
    auto settle = [] {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        runUntil([until] { return std::chrono::steady_clock::now() > until; });
    };
    check();
    ASSERT_TRUE(runUntil(
        [] { return !KRLocalDataManager::getInstance()->getStringForKey("BANNER_IMAGE_PATH").empty(); }));
    const std::string first = KRLocalDataManager::getInstance()->getStringForKey("BANNER_IMAGE_PATH");
    EXPECT_EQ(first, "banner_a.png");
    std::ifstream served(m_serverFiles.path() + "banners/banner_a.png", std::ios::binary);
    EXPECT_EQ(readWritableFile(first), std::string(std::istreambuf_iterator<char>(served), {}));
    ASSERT_NE(DownloadManager::getInstance()->getBanner(), nullptr);
    EXPECT_EQ(DownloadManager::getInstance()->getBanner()->getPixelsWide(), 8);
    EXPECT_EQ(DownloadManager::getInstance()->getBannerUrl(), "https://example.invalid/kestro/news");

    // Unchanged: the file is not fetched again (a marker written over it stays).
    { std::ofstream(m_dir.path() + first, std::ios::binary) << "marker"; }
    check();
    settle();
    EXPECT_EQ(readWritableFile(first), "marker");

    // The host switches to its other picture: fetched and current once written.
    ASSERT_EQ(kestro_test::httpPost(m_server.url("/control/banner"), R"({"banner":"b"})").code, 200);
    check();
    ASSERT_TRUE(runUntil([] {
        return KRLocalDataManager::getInstance()->getStringForKey("BANNER_IMAGE_PATH") == "banner_b.png";
    }));
    ASSERT_NE(DownloadManager::getInstance()->getBanner(), nullptr);
    EXPECT_EQ(DownloadManager::getInstance()->getBanner()->getPixelsWide(), 4);
    EXPECT_EQ(readWritableFile(first), "marker");
}
