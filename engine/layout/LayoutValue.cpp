/*
 * Holds one property value under a kind tag and converts it when it is read. The factories set the
 * tag and the one field that belongs to it, and the getters switch on the tag to choose which
 * field to convert. Integers and booleans share m_int, so the default branches of the numeric
 * getters serve both.
 */
#include "engine/layout/LayoutValue.h"

#include <cstdlib>

#include "engine/layout/LayoutDocument.h"

namespace engine {

LayoutValue LayoutValue::fromInt(int value) {
    LayoutValue result;
    result.m_kind = Kind::Integer;
    result.m_int = value;
    return result;
}

LayoutValue LayoutValue::fromFloat(float value) {
    LayoutValue result;
    result.m_kind = Kind::Float;
    result.m_float = value;
    return result;
}

LayoutValue LayoutValue::fromBool(bool value) {
    LayoutValue result;
    result.m_kind = Kind::Bool;
    result.m_int = value ? 1 : 0;
    return result;
}

LayoutValue LayoutValue::fromString(std::string value) {
    LayoutValue result;
    result.m_kind = Kind::String;
    result.m_string = std::move(value);
    return result;
}

// On false, *value is left untouched, so a caller must check the result before using it.
bool LayoutValue::fromProperty(const PropertyValue& property, LayoutValue* value) {
    switch (property.type) {
        case PropertyType::Integer:
        case PropertyType::IntegerLabeled:
            *value = fromInt(static_cast<int>(property.ints[0]));
            return true;
        case PropertyType::Float:
            *value = fromFloat(property.floats[0]);
            return true;
        case PropertyType::Check:
            *value = fromBool(property.ints[0] != 0);
            return true;
        case PropertyType::String:
            *value = fromString(property.strings[0]);
            return true;
        default:
            return false;
    }
}

int LayoutValue::intValue() const {
    switch (m_kind) {
        case Kind::Float:
            // Out-of-range floats from a file must not be undefined behaviour.
            if (!(m_float > -2147483648.0f && m_float < 2147483648.0f)) {
                return 0;
            }
            return static_cast<int>(m_float);
        case Kind::String:
            return static_cast<int>(std::strtol(m_string.c_str(), nullptr, 10));
        default:
            return m_int;
    }
}

float LayoutValue::floatValue() const {
    switch (m_kind) {
        case Kind::Float:
            return m_float;
        case Kind::String:
            // Parses the leading number as strtof does: "1.5x" gives 1.5, and text without a
            // number gives 0.
            return std::strtof(m_string.c_str(), nullptr);
        default:
            // Integers beyond 2^24 may be rounded: 16777217 becomes 16777216.
            return static_cast<float>(m_int);
    }
}

bool LayoutValue::boolValue() const {
    switch (m_kind) {
        case Kind::Float:
            return m_float != 0.0f;
        case Kind::String:
            // The comparison is exact, so "False" and "0.0" count as true.
            return !m_string.empty() && m_string != "0" && m_string != "false";
        default:
            return m_int != 0;
    }
}

std::string LayoutValue::stringValue() const {
    switch (m_kind) {
        case Kind::Integer:
            return std::to_string(m_int);
        case Kind::Float: {
            char buffer[32];
            // %g keeps six significant digits, so 0.5 gives "0.5" but 1234567 gives "1.23457e+06";
            // the longest such text fits the buffer easily.
            std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(m_float));
            return buffer;
        }
        case Kind::Bool:
            return m_int ? "true" : "false";
        case Kind::String:
            return m_string;
    }
    return m_string;
}

}  // namespace engine
