// KRResourceManager: the layout cache reads each file once and keeps every entry.
#include <filesystem>
#include <fstream>
#include <string>

#include "GraphicsTestSupport.h"
#include "engine/base/Log.h"
#include "engine/render/GLProgramCache.h"
#include "engine/storage/FileUtils.h"
#include "framework/KRResourceManager.h"
#include "tests/support/TempDirectory.h"

namespace kestro_test {
namespace {

using kestro::KRResourceManager;

// Loads layout files from a temporary folder and inspects the cache entries they leave behind. The
// fixture creates the folder and makes it the search path before a test runs, and a test then
// writes a file, loads it by its short name and looks it up by its full name. The resource manager
// and the file utilities are shared instances, so their state is not confined to one test object.
class KRResourceManagerTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        std::filesystem::create_directories(resourceDir.path() + "ccbi_files");
        engine::FileUtils::getInstance()->setSearchPaths({resourceDir.path()});
    }
    void TearDown() override {
        // The search path belongs to a shared instance and would otherwise go on pointing at this
        // test's temporary folder.
        engine::FileUtils::getInstance()->setSearchPaths({});
        GraphicsTest::TearDown();
    }
    void writeLayout(const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // a following load. Binary mode keeps them unchanged.
        std::ofstream(resourceDir.path() + "ccbi_files/" + name, std::ios::binary) << bytes;
    }

    TempDirectory resourceDir;
};

TEST_F(KRResourceManagerTest, RegistersTheFourShaderPrograms) {
    for (const char* name : {"GRAY_SHADER", "SEPIA_SHADER", "QUAKE_SHADER", "ALPHA_MASK"}) {
        EXPECT_NE(engine::GLProgramCache::getInstance()->getGLProgram(name), nullptr) << name;
    }
}

TEST_F(KRResourceManagerTest, LayoutIsReadOnceAndKeptUnderItsFullName) {
    KRResourceManager* resources = KRResourceManager::s_pInstance;
    writeLayout("popup.ccbi", "first bytes");
    resources->loadCcbi("popup.ccbi", 1);
    writeLayout("popup.ccbi", "changed on disk");
    // A second load of a known name takes over the new group, 4 instead of 1, but does not read
    // the file again: the first bytes stay.
    resources->loadCcbi("popup.ccbi", 4);
    EXPECT_EQ(resources->getCcbiCacheCount(), 1u);
    const KRResourceManager::CcbiCache* entry = resources->_getCcbiCache("ccbi_files/popup.ccbi");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->group, 4);
    ASSERT_NE(resources->_getCcbiData("ccbi_files/popup.ccbi"), nullptr);
    EXPECT_EQ(*resources->_getCcbiData("ccbi_files/popup.ccbi"), "first bytes");
    EXPECT_EQ(resources->_getCcbiCache("popup.ccbi"), nullptr);  // the key carries the folder

    writeLayout("other.ccbi", "other");
    resources->loadCcbi("other.ccbi", 1);
    EXPECT_EQ(resources->getCcbiCacheCount(), 2u);
    EXPECT_EQ(*resources->_getCcbiData("ccbi_files/other.ccbi"), "other");
}

TEST_F(KRResourceManagerTest, UnreadableLayoutGivesAnEntryWithoutBytes) {
    KRResourceManager* resources = KRResourceManager::s_pInstance;
    // Has to exist before the load, so that the one message about the missing file is caught.
    engine::LogCapture logged;
    resources->loadCcbi("missing.ccbi", 1);
    EXPECT_TRUE(logged.contains("ccbi_files/missing.ccbi")) << logged.text();
    EXPECT_EQ(logged.count(), 1u) << logged.text();
    // A failed load is remembered as an entry with empty bytes, while a name that was never
    // requested gives null. Callers can tell the two apart.
    ASSERT_NE(resources->_getCcbiData("ccbi_files/missing.ccbi"), nullptr);
    EXPECT_TRUE(resources->_getCcbiData("ccbi_files/missing.ccbi")->empty());
    EXPECT_EQ(resources->_getCcbiData("ccbi_files/never.ccbi"), nullptr);
}

}  // namespace
}  // namespace kestro_test
