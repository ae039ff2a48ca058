#pragma once

#include <string_view>

namespace tolvanex {

// U+FFFD REPLACEMENT CHARACTER, which stands for what cannot be read or written: its code
// point and its UTF-8 bytes.
inline constexpr char32_t kReplacementCodePoint = U'\uFFFD';
inline constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

}  // namespace tolvanex
