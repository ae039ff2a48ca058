/*
 * Converts between the single-byte code page and UTF-16. Decoding turns each byte into one unit,
 * through the table for 0x80..0x9F and unchanged otherwise. Encoding writes ASCII and code-page
 * characters as single bytes. It writes surrogate pairs and other characters outside the page as
 * decimal references, and lone surrogates as the replacement character's reference.
 */
#include "codepage.h"

#include <array>

#include "replacement_character.h"

namespace tolvanex {
namespace {

// Windows-1252 at 0x80..0x9F; the undefined bytes stand for the C1 control of their value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The byte of a character, or -1 when the code page has none.
int AnsiByteOf(char32_t codePoint) {
    // Bytes 0x80..0x9F are left to the table, because most of them stand for characters other than
    // their own value.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        return static_cast<int>(codePoint);
    }
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == codePoint) {
            // The table index gives the byte: U+20AC sits at index 0, so it encodes as 0x80.
            // U+0080 is in no entry, so it becomes "&#128;".
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

void AppendReference(std::string& out, char32_t codePoint) {
    out.append("&#").append(std::to_string(codePoint)).push_back(';');
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

char16_t DecodeAnsiByte(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : char16_t{byte};
}

}  // namespace

std::u16string DecodeAnsi(std::string_view bytes) {
    std::u16string text(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text[i] = DecodeAnsiByte(static_cast<unsigned char>(bytes[i]));
    }
    return text;
}

void AppendAnsi(std::string& out, std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            out.push_back(static_cast<char>(unit));
        } else if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // For the pair D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as
            // "&#128512;".
            AppendReference(out,
                            0x10000 + ((char32_t{unit} - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            // Skips the low surrogate just consumed.
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            AppendReference(out, kReplacementCodePoint);
        } else if (const int byte = AnsiByteOf(unit); byte >= 0) {
            out.push_back(static_cast<char>(byte));
        } else {
            AppendReference(out, unit);
        }
    }
}

std::string EncodeAnsi(std::u16string_view text) {
    std::string out;
    // Every unit yields at least one byte, so the text's length is a lower bound.
    out.reserve(text.size());
    AppendAnsi(out, text);
    return out;
}

}  // namespace tolvanex
