#include "engine/base/AutoreleasePool.h"
#include "engine/base/Ref.h"

#include <gtest/gtest.h>

namespace {

class Counted : public engine::Ref {
public:
    explicit Counted(int* deletions) : m_deletions(deletions) {}

protected:
    ~Counted() override { ++*m_deletions; }

private:
    int* m_deletions;
};

TEST(Ref, ReleaseOfTheLastReferenceDeletes) {
    int deletions = 0;
    auto* object = new Counted(&deletions);
    EXPECT_EQ(object->getReferenceCount(), 1u);
    object->retain();
    object->release();
    EXPECT_EQ(deletions, 0);
    object->release();
    EXPECT_EQ(deletions, 1);
}

TEST(AutoreleasePool, DrainReleasesEachPooledReferenceOnce) {
    auto* pool = engine::AutoreleasePool::getInstance();
    pool->drain();
    int deletions = 0;
    auto* pooled = new Counted(&deletions);
    pooled->autorelease();
    auto* kept = new Counted(&deletions);
    kept->autorelease();
    kept->retain();  // a second owner survives the drain
    auto* twice = new Counted(&deletions);
    twice->retain();
    twice->autorelease();
    twice->autorelease();
    EXPECT_TRUE(pool->contains(kept));
    EXPECT_EQ(pool->getObjectCount(), 4u);

    pool->drain();
    EXPECT_EQ(deletions, 2);  // pooled and twice
    EXPECT_EQ(pool->getObjectCount(), 0u);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
    EXPECT_EQ(deletions, 3);
}

class AutoreleasesOnDeletion : public engine::Ref {
public:
    AutoreleasesOnDeletion(engine::Ref* heir) : m_heir(heir) {}

protected:
    ~AutoreleasesOnDeletion() override { m_heir->autorelease(); }

private:
    engine::Ref* m_heir;
};

TEST(AutoreleasePool, ObjectsPooledDuringADrainWaitForTheNextOne) {
    auto* pool = engine::AutoreleasePool::getInstance();
    pool->drain();
    int deletions = 0;
    auto* heir = new Counted(&deletions);
    (new AutoreleasesOnDeletion(heir))->autorelease();
    pool->drain();
    EXPECT_EQ(deletions, 0);
    EXPECT_TRUE(pool->contains(heir));
    pool->drain();
    EXPECT_EQ(deletions, 1);
}

}  // namespace
