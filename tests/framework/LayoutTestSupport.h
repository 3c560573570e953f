// Test support for layouts: the game's screen manager with its loader registry, and layouts
// written as layout sources in the test, compiled with the layout compiler's reader into a
// temporary resource folder searched before the package's.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GraphicsTestSupport.h"
#include "LayoutSource.h"
#include "engine/layout/CcbiEncoder.h"
#include "engine/layout/NodeLoaderLibrary.h"
#include "engine/storage/FileUtils.h"
#include "framework/KRResourceManager.h"
#include "framework/SceneManager.h"
#include "tests/support/TempDirectory.h"

namespace kestro_test {

class LayoutTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        ASSERT_TRUE(SceneManager::create());
        std::filesystem::create_directories(m_resources.path() + "ccbi_files");
        engine::FileUtils::getInstance()->setSearchPaths({m_resources.path()});
    }
    void TearDown() override {
        engine::FileUtils::getInstance()->setSearchPaths({});
        SceneManager::destroy();
        engine::NodeLoaderLibrary::destroyInstance();
        GraphicsTest::TearDown();
    }

    // Compiles the layout source `json` to "ccbi_files/" + `name` and loads it into the cache.
    void addLayout(const std::string& name, const std::string& json) {
        engine::LayoutDocument document;
        ccbc::SourceError sourceError;
        ASSERT_TRUE(ccbc::LayoutSource::read(json, name, &document, &sourceError)) << sourceError.describe();
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(engine::CcbiEncoder::encode(document, &bytes, &error)) << error;
        writeFile(name, std::string(bytes.begin(), bytes.end()));
        kestro::KRResourceManager::s_pInstance->loadCcbi(name.c_str(), 1);
    }
    void writeFile(const std::string& name, const std::string& bytes) {
        std::ofstream(m_resources.path() + "ccbi_files/" + name, std::ios::binary) << bytes;
    }

private:
    TempDirectory m_resources;
};

}  // namespace kestro_test
