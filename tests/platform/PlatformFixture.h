// Test support for the platform bridge: the real embedded JVM with the desktop plug-in jar, a
// fresh writable folder per test, sandboxes reset to success, and a pump that drains the
// platform's answers the way the main loop does.
#pragma once

#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "platform/DesktopPlatform.h"
#include "platform/KRActivityNatives.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

class PlatformFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_dir.path().empty());
        engine::FileUtils::getInstance()->setWritablePath(m_dir.path());
        engine::KeyValueStore::getInstance()->reload();
        ASSERT_TRUE(DesktopPlatform::start());
        DesktopPlatform::setWritablePath(m_dir.path());
        // No browser windows or desktop notifications from tests; every sandbox succeeds.
        DesktopPlatform::setSetting("KESTRO_DESKTOP_BROWSER", "");
        DesktopPlatform::setSetting("KESTRO_DESKTOP_NOTIFIER", "");
        for (const char* key :
             {"KESTRO_SANDBOX_STORE_PRODUCTS", "KESTRO_SANDBOX_STORE_PURCHASE", "KESTRO_SANDBOX_STORE_RETRY",
              "KESTRO_SANDBOX_STORE_RESTORE", "KESTRO_SANDBOX_INTERSTITIAL", "KESTRO_SANDBOX_VIDEO"}) {
            DesktopPlatform::setSetting(key, "ok");
        }
        DesktopPlatform::setSetting("KESTRO_PLATFORM_CODE", "1");
        pumpFor(std::chrono::milliseconds(20));
    }

    // Tests point the native handlers at their own locals; a test that stops at a failed
    // assertion must not leave them for a late answer of the next one.
    void TearDown() override { KRActivityNatives::handlers() = KRActivityNatives::Handlers(); }

    // Drains the platform queue until `done` holds or ten seconds passed (generous: the JVM side
    // is slow on a loaded machine under the sanitizers).
    bool pumpUntil(const std::function<bool()>& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            DesktopPlatform::drainMainThreadQueue();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    void pumpFor(std::chrono::milliseconds span) {
        auto deadline = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < deadline) {
            DesktopPlatform::drainMainThreadQueue();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::string readWritableFile(const std::string& name) const {
        std::ifstream in(m_dir.path() + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    kestro_test::TempDirectory m_dir;
};
