#pragma once

#include "engine/input/Event.h"

namespace engine {

// A key of a desktop keyboard pressed or released. Only the keys the engine's users act on are
// named; every other key arrives as Unknown. The mouse wheel's notches come as WheelUp and
// WheelDown presses (no release), so that a reader's shortcuts can treat them like the paging
// keys. Held keys do not repeat: a press is followed by one release.
class EventKeyboard : public Event {
public:
    enum class KeyCode { Unknown, Space, Enter, Escape, Ctrl, A, PageUp, PageDown, F11, WheelUp, WheelDown };

    EventKeyboard(KeyCode code, bool pressed) : Event(Type::Keyboard), m_code(code), m_pressed(pressed) {}

    KeyCode getKeyCode() const { return m_code; }
    bool isPressed() const { return m_pressed; }

private:
    KeyCode m_code;
    bool m_pressed;
};

}  // namespace engine
