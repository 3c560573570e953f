// Names shared by the layout source reader and writer.
#pragma once

#include <cstddef>

namespace ccbc {

inline constexpr const char* kPositionUnits[] = {"bottomLeft",  "topLeft", "topRight",
                                                 "bottomRight", "percent", "scaled"};
inline constexpr const char* kSizeUnits[] = {"absolute",          "percent",         "inset",
                                             "horizontalPercent", "verticalPercent", "scaled"};
inline constexpr const char* kScaleUnits[] = {"absolute", "scaled"};
inline constexpr const char* kTargets[] = {"none", "root", "owner"};
inline constexpr const char* kPlatforms[] = {"all", "ios", "mac"};

// The table is taken by reference so that N is deduced from the array itself: countOf(kScaleUnits)
// is 2. A plain pointer does not match the parameter, so passing a decayed table fails to compile
// instead of giving a wrong length.
template <size_t N>
constexpr size_t countOf(const char* const (&)[N]) {
    return N;
}

}  // namespace ccbc
