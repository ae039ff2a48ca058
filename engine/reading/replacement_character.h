#pragma once

#include <string_view>

namespace tolvanex {

// U+FFFD REPLACEMENT CHARACTER, which stands for what cannot be read or written: its code
// point, its UTF-8 bytes, and its XML character reference, for XML in an encoding that may
// not hold it.
inline constexpr char32_t kReplacementCodePoint = U'\uFFFD';
inline constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";
inline constexpr std::string_view kReplacementReference = "&#65533;";

}  // namespace tolvanex
