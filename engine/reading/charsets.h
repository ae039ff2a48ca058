#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// ICU's converter, opened and closed by the character sets alone.
struct UConverter;

namespace tolvanex {

// A character set that a CHARSET parameter may name. Values are converted to UTF-8.
struct Charset {
    enum class Kind { Utf8, CodePage, Converter };
    Kind kind = Kind::Utf8;
    const char* converterName = nullptr;  // for Kind::Converter
};

// The character set of a CHARSET name, compared ignoring ASCII case, "-" and "_"; none for a
// name outside the known list. "WINDOWS-1252" is the program's code page.
std::optional<Charset> FindCharset(std::string_view name);

// The converters that AppendAsUtf8 opened, one per character set, kept open for the values
// that follow: a file of many values in a national set does not open one for each.
class CharsetConverters {
  public:
    CharsetConverters() = default;
    CharsetConverters(const CharsetConverters&) = delete;
    CharsetConverters& operator=(const CharsetConverters&) = delete;

    // The open converter of the name, reset; null when it cannot be opened.
    UConverter* Open(const char* converterName);

  private:
    struct Closer {
        void operator()(UConverter* converter) const;
    };
    std::map<const char*, std::unique_ptr<UConverter, Closer>> open_;
};

// Appends bytes in the character set as UTF-8, with a converter of converters for a national
// set. Bytes that do not convert give one U+FFFD each (in UTF-8: one per maximal subpart of
// an ill-formed sequence), and conversion goes on with the next byte.
void AppendAsUtf8(std::string& out, std::string_view bytes, const Charset& charset,
                  CharsetConverters& converters);

// Appends UTF-8 text, each ill-formed sequence's maximal subpart replaced by U+FFFD.
void AppendValidUtf8(std::string& out, std::string_view bytes);

// Appends code-page text (Windows-1252) as UTF-8.
void AppendCodePageAsUtf8(std::string& out, std::string_view bytes);

// Whether every byte is below 0x80.
bool IsAscii(std::string_view bytes);

// Whether the bytes are well-formed UTF-8: no overlong form, no surrogate, nothing above
// U+10FFFF and no sequence cut off by the end.
bool IsValidUtf8(std::string_view bytes);

// The code point of the UTF-8 character at bytes[at], with its length; for an ill-formed
// sequence, a negative number, with the length of its maximal subpart.
std::int32_t Utf8CodePointAt(std::string_view bytes, std::size_t at, std::size_t& length);

// Where the first ill-formed sequence starts (npos when there is none), and the length of
// its maximal subpart.
std::size_t FindIllFormedUtf8(std::string_view bytes, std::size_t& length);

}  // namespace tolvanex
