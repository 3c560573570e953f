#pragma once

#include <cstddef>
#include <vector>

namespace engine {

class Ref;

// The process-wide pool of references handed over by Ref::autorelease(). The director drains it
// once per frame, after drawing; tools and tests without a director may drain it themselves.
// An object autoreleased twice is released twice. Main thread only.
class AutoreleasePool {
public:
    static AutoreleasePool* getInstance();

    // Takes over one reference of `object` until the next drain.
    void addObject(Ref* object);
    // Releases every pooled reference in the order they were added. Objects autoreleased while
    // the pool drains (by destructors, for example) wait for the next drain.
    void drain();
    bool contains(const Ref* object) const;
    std::size_t getObjectCount() const { return m_objects.size(); }

private:
    AutoreleasePool() = default;

    std::vector<Ref*> m_objects;
};

}  // namespace engine
