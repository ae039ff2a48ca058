#pragma once

#include <cstddef>
#include <string_view>

namespace tolvanex {

// The case of ASCII letters, in which vCard names, parameters and type words are compared;
// every other unit (UTF-8 and UTF-16 ones included) stays as it is. Inline: names are
// compared with these many times for every property.

template <typename Char>
constexpr Char AsciiUpper(Char c) {
    return c >= Char('a') && c <= Char('z') ? static_cast<Char>(c - ('a' - 'A')) : c;
}

template <typename Char>
constexpr Char AsciiLower(Char c) {
    return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c + ('a' - 'A')) : c;
}

// Whether two texts are equal ignoring ASCII case.
inline bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace tolvanex
