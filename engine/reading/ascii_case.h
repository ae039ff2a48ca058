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

// Whether the text, in units of any width, equals the ASCII word ignoring ASCII case.
template <typename Char>
bool EqualsIgnoreAsciiCase(std::basic_string_view<Char> text, std::string_view word) {
    if (text.size() != word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (AsciiUpper(text[i]) != static_cast<Char>(AsciiUpper(word[i]))) {
            return false;
        }
    }
    return true;
}

inline bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    return EqualsIgnoreAsciiCase<char>(a, b);
}

}  // namespace tolvanex
