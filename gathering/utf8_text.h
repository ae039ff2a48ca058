#pragma once

#include <cstddef>
#include <string_view>

// Walking UTF-8 text by character, for the limits and patterns that count characters.
namespace tolvanex {

inline bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The index of the character after the one that starts at text[at].
inline std::size_t NextCharacter(std::string_view text, std::size_t at) {
    ++at;
    while (at < text.size() && IsContinuationByte(text[at])) {
        ++at;
    }
    return at;
}

}  // namespace tolvanex
