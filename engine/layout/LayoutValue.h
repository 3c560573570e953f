#pragma once

#include <cstdint>
#include <string>

namespace engine {

struct PropertyValue;

// A custom property's value as the receivers of custom properties see it: an integer, a float, a
// boolean or a string, with conversions between them (an "id" may be asked for as an integer
// whatever the layout stored).
class LayoutValue {
public:
    enum class Kind { Integer, Float, Bool, String };

    LayoutValue() = default;
    static LayoutValue fromInt(int value);
    static LayoutValue fromFloat(float value);
    static LayoutValue fromBool(bool value);
    static LayoutValue fromString(std::string value);
    // The value of an Integer, Float, Check or String property; false for other types.
    static bool fromProperty(const PropertyValue& property, LayoutValue* value);

    Kind getKind() const { return m_kind; }
    // Integer: as is; Float: truncated; Bool: 1 or 0; String: its leading decimal integer (0 when
    // there is none).
    int intValue() const;
    float floatValue() const;
    // Non-zero numbers, and strings other than "", "0" and "false", are true.
    bool boolValue() const;
    // Numbers in decimal, booleans as "true"/"false".
    std::string stringValue() const;

private:
    Kind m_kind = Kind::Integer;
    int m_int = 0;
    float m_float = 0.0f;
    std::string m_string;
};

}  // namespace engine
