#pragma once

#include <sstream>
#include <string>

namespace tolvanex::testing {

// Names the first line (split at LF) where the two texts differ.
inline std::string FirstDifference(const std::string& actual, const std::string& expected) {
    std::istringstream a(actual);
    std::istringstream e(expected);
    std::string actualLine;
    std::string expectedLine;
    for (int line = 1;; ++line) {
        const bool moreActual = static_cast<bool>(std::getline(a, actualLine));
        const bool moreExpected = static_cast<bool>(std::getline(e, expectedLine));
        if (!moreActual && !moreExpected) {
            return "no line differs";
        }
        if (moreActual != moreExpected || actualLine != expectedLine) {
            return "line " + std::to_string(line) + ": got \"" + actualLine + "\", expected \"" +
                   expectedLine + "\"";
        }
    }
}

}  // namespace tolvanex::testing
