#pragma once

#include <string>
#include <string_view>

namespace tolvanex {

// The program's single-byte code page: Windows-1252, with the five bytes it leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) taken as the C1 controls of the same value.
// Every byte decodes to one character and encodes back to the same byte, so a UTF-8
// file read through it is written out unchanged.
std::u16string DecodeAnsi(std::string_view bytes);

// Appends the code-page form of UTF-16 text. A character the code page cannot hold is
// written as the character reference "&#N;" (N the code point in decimal); a lone
// surrogate is written as "&#65533;". Nothing is replaced by "?".
void AppendAnsi(std::string& out, std::u16string_view text);
std::string EncodeAnsi(std::u16string_view text);

}  // namespace tolvanex
