// Test support for the transport: a fresh writable folder, the scratch arena, the transport
// singleton, the embedded JVM (the signature's digest) and a main loop that steps frames until
// the answers came.
#pragma once

#include "data/KRTempMemoryManager.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "net/KRNetworkManager.h"
#include "platform/DesktopPlatform.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

class NetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FileUtils::getInstance()->setWritablePath(m_dir.path());
        engine::KeyValueStore::getInstance()->reload();
        ASSERT_TRUE(DesktopPlatform::start());
        DesktopPlatform::setWritablePath(m_dir.path());
        ASSERT_TRUE(KRTempMemoryManager::create());
        ASSERT_TRUE(kestro::KRNetworkManager::create());
        network()->clearHeaderParams();
        network()->clearPostParams();
    }

    void TearDown() override {
        kestro::KRNetworkManager::destroy();
        KRTempMemoryManager::destroy();
    }

    static kestro::KRNetworkManager* network() { return kestro::KRNetworkManager::getInstance(); }

    // Steps frames (which deliver HTTP completions) until `done` holds or `seconds` passed.
    static bool runFramesUntil(const std::function<bool()>& done, int seconds = 5) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            engine::Director::getInstance()->stepFrame(1.0f / 60.0f);
            DesktopPlatform::drainMainThreadQueue();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    kestro_test::TempDirectory m_dir;
};
