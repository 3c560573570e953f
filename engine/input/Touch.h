#pragma once

#include "engine/base/Ref.h"
#include "engine/math/Vec2.h"

namespace engine {

// One finger (or the mouse button) from the moment it touches until it lifts. Locations are in
// design coordinates: origin at the bottom-left corner of the design area, y up, the space node
// positions of a scene use. The event dispatcher owns touches; a listener may retain one to keep
// reading it after the touch has ended.
class Touch : public Ref {
public:
    // A touch that starts at `location`; the event dispatcher makes these.
    static Touch* create(int id, const Vec2& location);

    int getId() const { return m_id; }
    // Where the touch is now.
    const Vec2& getLocation() const { return m_location; }
    // Where it was before the latest move (the start location before any move).
    const Vec2& getPreviousLocation() const { return m_previousLocation; }
    // Where the finger first touched.
    const Vec2& getStartLocation() const { return m_startLocation; }
    Vec2 getDelta() const { return m_location - m_previousLocation; }

    // Records a move to `location`.
    void moveTo(const Vec2& location);

private:
    Touch(int id, const Vec2& location)
        : m_id(id), m_location(location), m_previousLocation(location), m_startLocation(location) {}

    int m_id;
    Vec2 m_location;
    Vec2 m_previousLocation;
    Vec2 m_startLocation;
};

}  // namespace engine
