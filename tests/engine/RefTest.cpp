/*
 * Pins down who owns a reference and when it is given back, for plain counted objects, the
 * autorelease pool and the RefPtr holder. Deletions are observed through an int or pointer local
 * to the test, written by the destructors of small helper classes, so those locals must outlive
 * the objects. The pool is one shared instance, which is why its tests drain it before they count
 * anything.
 */
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

#include <gtest/gtest.h>

#include <new>
#include <utility>

namespace {

// Adds one to the caller's counter when deleted. The protected destructor keeps tests from
// deleting an object directly, so it has to go through release().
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
    // Two references are matched by two pool entries. The pool must keep both rather than merge
    // them, which brings the count below to four; a single release would leave the object alive.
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

// Pools its heir from its own destructor, which puts a new entry into the pool in the middle of a
// drain. It takes no reference to the heir but passes on the creator's.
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
    // This drain deletes the outer object, whose destructor pools the heir. The new entry must not
    // be handled in the same pass, so the heir lives until the second drain.
    pool->drain();
    EXPECT_EQ(deletions, 0);
    EXPECT_TRUE(pool->contains(heir));
    pool->drain();
    EXPECT_EQ(deletions, 1);
}

TEST(Autoreleased, PoolsWhatInitialisesAndReleasesWhatDoesNot) {
    auto* pool = engine::AutoreleasePool::getInstance();
    pool->drain();
    int deletions = 0;
    Counted* plain = engine::autoreleased(new (std::nothrow) Counted(&deletions));
    EXPECT_TRUE(pool->contains(plain));
    int calls = 0;
    // The initialiser sees an object that has just its creator's reference, and its result decides
    // whether the object is pooled.
    Counted* initialised = engine::autoreleased(new (std::nothrow) Counted(&deletions), [&](Counted* object) {
        ++calls;
        return object->getReferenceCount() == 1;
    });
    ASSERT_NE(initialised, nullptr);
    EXPECT_TRUE(pool->contains(initialised));
    // The counter goes from 1 to 2 here, so the comparison with 0 is false and the initialiser
    // refuses the object.
    Counted* refused =
        engine::autoreleased(new (std::nothrow) Counted(&deletions), [&](Counted*) { return ++calls == 0; });
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(deletions, 1);  // released at once, never pooled
    EXPECT_EQ(pool->getObjectCount(), 2u);
    // A failed allocation reaches neither the pool nor `init`.
    EXPECT_EQ(engine::autoreleased(static_cast<Counted*>(nullptr), [&](Counted*) { return ++calls > 0; }),
              nullptr);
    EXPECT_EQ(calls, 2);
    pool->drain();
    EXPECT_EQ(deletions, 3);
}

TEST(RefPtr, EveryHolderOwnsOneReference) {
    int deletions = 0;
    auto* object = new Counted(&deletions);
    {
        engine::RefPtr<Counted> first(object);
        // Building a holder from a raw pointer adds a reference to the creator's instead of taking
        // it over.
        EXPECT_EQ(object->getReferenceCount(), 2u);
        engine::RefPtr<Counted> copy = first;
        EXPECT_EQ(object->getReferenceCount(), 3u);
        engine::RefPtr<Counted> moved = std::move(copy);
        // A move hands the reference across, so the count stays at 3 and the source is left empty.
        EXPECT_EQ(object->getReferenceCount(), 3u);
        EXPECT_FALSE(copy);
        EXPECT_EQ(moved, first);
        EXPECT_EQ(moved.get(), object);
        copy = moved;  // assigning into a moved-from holder
        EXPECT_EQ(object->getReferenceCount(), 4u);
        moved = nullptr;
        EXPECT_EQ(object->getReferenceCount(), 3u);
    }
    EXPECT_EQ(object->getReferenceCount(), 1u);
    EXPECT_EQ(deletions, 0);
    // adopt() takes over the creator's reference instead of adding one.
    {
        auto adopted = engine::RefPtr<Counted>::adopt(object);
        EXPECT_EQ(object->getReferenceCount(), 1u);
    }
    EXPECT_EQ(deletions, 1);
}

// Reports, when deleted, what the holder that dropped it holds by then.
class Watcher : public engine::Ref {
public:
    Watcher(engine::RefPtr<engine::Ref>* holder, engine::Ref** seen) : m_holder(holder), m_seen(seen) {}

protected:
    // Looks at the holder while the old object is being destroyed. A holder that released before
    // repointing would still show the dying object here.
    ~Watcher() override { *m_seen = m_holder->get(); }

private:
    engine::RefPtr<engine::Ref>* m_holder;
    engine::Ref** m_seen;
};

TEST(RefPtr, ReassignmentKeepsTheNewObjectAndDropsTheOldOneLast) {
    int deletions = 0;
    engine::RefPtr<engine::Ref> holder;
    engine::Ref* seen = nullptr;
    // Adopting leaves the holder with the sole reference, so a single release too many in the
    // steps below would delete the watcher.
    holder = engine::RefPtr<engine::Ref>::adopt(new Watcher(&holder, &seen));

    // The last reference, handed back to the holder that has it: it must survive.
    engine::Ref* watcher = holder.get();
    // Releasing before retaining would take the count from 1 to 0 and delete the very object being
    // stored.
    holder.reset(watcher);
    EXPECT_EQ(watcher->getReferenceCount(), 1u);
    const engine::RefPtr<engine::Ref>& alias = holder;
    // This is a copy onto itself and the next line a move onto itself; neither may empty the
    // holder or change the count.
    holder = alias;
    holder = std::move(holder);
    EXPECT_EQ(holder.get(), watcher);
    EXPECT_EQ(watcher->getReferenceCount(), 1u);

    // The old object goes only after the holder points at its successor, however it is replaced.
    auto* next = new Counted(&deletions);
    holder.reset(next);
    EXPECT_EQ(seen, next);
    // The creator's reference and the holder's make two; the release that follows leaves the
    // holder as sole owner.
    EXPECT_EQ(next->getReferenceCount(), 2u);
    next->release();
    // Storing a new watcher deletes next, the first counted deletion, and prepares the same check
    // for assignment from a temporary.
    holder = engine::RefPtr<engine::Ref>::adopt(new Watcher(&holder, &seen));
    EXPECT_EQ(deletions, 1);
    auto* last = new Counted(&deletions);
    holder = engine::RefPtr<engine::Ref>::adopt(last);
    EXPECT_EQ(seen, last);
    holder = nullptr;
    EXPECT_EQ(deletions, 2);
}

}  // namespace
