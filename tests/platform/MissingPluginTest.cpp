// A build whose jar lacks the digest plug-in: signing gives an empty signature, nothing crashes.
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "platform/DesktopPlatform.h"
#include "platform/KRCrypto.h"
#include "platform/KRDeviceInfo.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(MissingPlugin, CryptoWithoutItsPluginGivesAnEmptySignature) {
    kestro_test::TempDirectory dir;
    engine::FileUtils::getInstance()->setWritablePath(dir.path());
    engine::KeyValueStore::getInstance()->reload();
    // A missing jar is reported, and a later start with the right one still works.
    setenv("KESTRO_PLATFORM_JAR", (dir.path() + "missing.jar").c_str(), 1);
    EXPECT_FALSE(DesktopPlatform::start());
    EXPECT_FALSE(DesktopPlatform::isStarted());
    EXPECT_EQ(KRCrypto::hmac_sha1_base64("k", "d"), "");
    setenv("KESTRO_PLATFORM_JAR", KESTRO_NOCRYPTO_JAR, 1);
    ASSERT_TRUE(DesktopPlatform::start());
    EXPECT_EQ(KRCrypto::hmac_sha1_base64("secret&", "POST&url&params"), "");
    // The other plug-ins still answer.
    EXPECT_FALSE(KRDeviceInfo::getPackageName().empty());
}
