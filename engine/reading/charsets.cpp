/*
 * Turns the bytes of a value in a named character set into UTF-8, and checks UTF-8 for ill-formed
 * sequences. FindCharset normalises a CHARSET name and looks it up in a table built on first use,
 * giving one of three kinds; AppendAsUtf8 then sends the bytes to UTF-8 repair, a fixed code-page
 * table or an ICU converter held open in CharsetConverters. Converters are set to stop at each
 * failing byte, so a conversion writes one U+FFFD and resumes a byte later. The UTF-8 scans skip
 * runs of ASCII with AsciiPrefix and decode character by character only beyond them.
 */
#include "charsets.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "ascii_case.h"
#include "byte_scan.h"
#include "codepage.h"
#include "replacement_character.h"

namespace tolvanex {
namespace {

// Drops every '-' and '_' and upper-cases the rest, so "iso_8859-1" and "ISO-8859-1" both give the
// key "ISO88591".
std::string NormalisedName(std::string_view name) {
    std::string key;
    key.reserve(name.size());
    for (const char c : name) {
        if (c == '-' || c == '_') {
            continue;
        }
        key.push_back(AsciiUpper(c));
    }
    return key;
}

const std::map<std::string, Charset, std::less<>>& KnownCharsets() {
    // A function-local static, built once on the first call; the keys inserted directly ("UTF8",
    // "WINDOWS1252", "CP1252") are written already in normalised form, since lookups always
    // normalise.
    static const std::map<std::string, Charset, std::less<>> known = [] {
        std::map<std::string, Charset, std::less<>> map;
        const auto converter = [&map](std::string_view name, const char* converterName) {
            map.emplace(NormalisedName(name), Charset{Charset::Kind::Converter, converterName});
        };
        map.emplace("UTF8", Charset{Charset::Kind::Utf8});
        converter("US-ASCII", "US-ASCII");
        converter("ASCII", "US-ASCII");
        converter("LATIN1", "ISO-8859-1");
        static constexpr const char* kIso8859[] = {
            "ISO-8859-1",  "ISO-8859-2",  "ISO-8859-3",  "ISO-8859-4", "ISO-8859-5",
            "ISO-8859-6",  "ISO-8859-7",  "ISO-8859-8",  "ISO-8859-9", "ISO-8859-10",
            "ISO-8859-11", "ISO-8859-13", "ISO-8859-14", "ISO-8859-15"};
        for (const char* name : kIso8859) {
            converter(name, name);
        }
        static constexpr const char* kWindows[] = {"windows-1250", "windows-1251", "windows-1252",
                                                   "windows-1253", "windows-1254", "windows-1255",
                                                   "windows-1256", "windows-1257", "windows-1258"};
        for (const char* name : kWindows) {
            converter(name, name);
            // Adds the CP alias of each Windows set: "windows-1250" without its eight-character
            // prefix is "1250", so "CP1250" also maps to the converter windows-1250.
            converter(std::string("CP") + (name + std::strlen("windows-")), name);
        }
        // Assignment, unlike emplace, overwrites the converter entries just made for windows-1252
        // and CP1252, so these two names use the code-page table instead of ICU.
        map["WINDOWS1252"] = Charset{Charset::Kind::CodePage};
        map["CP1252"] = Charset{Charset::Kind::CodePage};
        converter("KOI8-R", "KOI8-R");
        converter("KOI8-U", "KOI8-U");
        for (const char* name : {"SHIFT_JIS", "SJIS", "CP932", "WINDOWS-31J"}) {
            converter(name, "windows-31j");
        }
        converter("EUC-JP", "EUC-JP");
        converter("ISO-2022-JP", "ISO-2022-JP");
        converter("EUC-KR", "EUC-KR");
        converter("GB2312", "GB2312");
        converter("EUC-CN", "GB2312");
        converter("GBK", "GBK");
        converter("CP936", "GBK");
        converter("GB18030", "GB18030");
        converter("BIG5", "Big5");
        converter("BIG5-HKSCS", "Big5-HKSCS");
        return map;
    }();
    return known;
}

// The unchecked append needs a code point no greater than U+10FFFF that is not a surrogate;
// AppendConverted replaces lone surrogates before calling, and four bytes hold any such code
// point.
void AppendCodePoint(std::string& out, UChar32 codePoint) {
    char buffer[U8_MAX_LENGTH];
    std::int32_t length = 0;
    U8_APPEND_UNSAFE(buffer, length, codePoint);
    out.append(buffer, static_cast<std::size_t>(length));
}

// Appends the UTF-16 output of a converter as UTF-8. Every character whose first byte is
// 00-7F is that ASCII character, whatever the converter made of it: Windows-31J in ICU
// turns 1A, 1C and 7F into one another.
void AppendConverted(std::string& out, const UChar* units, const std::int32_t* offsets,
                     std::int32_t count, const char* source, bool keepAscii) {
    // Reads one code point per step, a surrogate pair counting as one; offsets[start] is the
    // index, within this round's source, of the byte that produced its first unit, or negative
    // when the converter reports none.
    for (std::int32_t i = 0; i < count;) {
        const std::int32_t start = i;
        UChar32 codePoint = 0;
        U16_NEXT(units, i, count, codePoint);
        // With keepAscii, a byte below 0x80 always yields itself, whatever code point the
        // converter produced for it.
        if (keepAscii && offsets[start] >= 0 &&
            static_cast<unsigned char>(source[offsets[start]]) < 0x80) {
            codePoint = static_cast<unsigned char>(source[offsets[start]]);
        } else if (U_IS_SURROGATE(codePoint)) {
            codePoint = kReplacementCodePoint;
        }
        AppendCodePoint(out, codePoint);
    }
}

void AppendWithConverter(std::string& out, std::string_view bytes, const char* name,
                         CharsetConverters& converters) {
    UConverter* converter = converters.Open(name);
    if (converter == nullptr) {
        AppendValidUtf8(out, bytes);
        return;
    }
    // ISO-2022-JP switches sets with escape sequences, so its ASCII bytes are not fixed.
    const bool keepAscii = std::strcmp(name, "ISO-2022-JP") != 0;
    // Room for the whole value at once (no byte gives more than a surrogate pair), so that
    // no pair is cut between two rounds.
    std::vector<UChar> units(2 * bytes.size() + 2);
    std::vector<std::int32_t> offsets(units.size());
    const char* source = bytes.data();
    const char* const end = bytes.data() + bytes.size();
    // Each round converts from source to end; on overflow the units written so far are appended
    // and the next round resumes where ucnv_toUnicode left source.
    for (;;) {
        const char* const chunkStart = source;
        UChar* target = units.data();
        UErrorCode error = U_ZERO_ERROR;
        // Flush is true because end is the end of the whole value, so a sequence cut off there is
        // reported as an error and not held for more input.
        ucnv_toUnicode(converter, &target, units.data() + units.size(), &source, end,
                       offsets.data(), true, &error);
        AppendConverted(out, units.data(), offsets.data(),
                        static_cast<std::int32_t>(target - units.data()), chunkStart, keepAscii);
        if (error == U_BUFFER_OVERFLOW_ERROR) {
            continue;
        }
        if (U_SUCCESS(error)) {
            return;
        }
        // The bytes that failed end at source. Only the first of them is given up; the
        // converter keeps its state (an ISO-2022-JP shift) and reads on from the next.
        char invalid[32];
        std::int8_t invalidLength = sizeof invalid;
        UErrorCode ignored = U_ZERO_ERROR;
        ucnv_getInvalidChars(converter, invalid, &invalidLength, &ignored);
        out.append(kReplacementUtf8);
        // With source at byte 10 and two invalid bytes reported, failed is byte 8 and reading
        // resumes at byte 9, so the second byte is tried again as the start of a character; the
        // clamp keeps the restart within this round's bytes.
        const char* const failed = source - (invalidLength > 0 ? invalidLength : 1);
        source = (failed < chunkStart ? chunkStart : failed) + 1;
        // When the given-up byte was the last one, nothing remains to convert.
        if (source >= end) {
            return;
        }
    }
}

}  // namespace

void CharsetConverters::Closer::operator()(UConverter* converter) const {
    ucnv_close(converter);
}

// The map compares pointers, not text; an entry is made on the first request for a pointer and
// reused after.
UConverter* CharsetConverters::Open(const char* converterName) {
    std::unique_ptr<UConverter, Closer>& converter = open_[converterName];
    if (!converter) {
        UErrorCode error = U_ZERO_ERROR;
        converter.reset(ucnv_open(converterName, &error));
        if (U_FAILURE(error)) {
            // The null entry stays in the map, so a later call for the same name tries ucnv_open
            // again.
            converter.reset();
            return nullptr;
        }
        // Stop at every byte that fails, so that the caller can resume at the next byte.
        error = U_ZERO_ERROR;
        ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                            &error);
    }
    // Reset on every hand-out, so a shift state left by the previous value does not carry into the
    // next.
    ucnv_resetToUnicode(converter.get());
    return converter.get();
}

std::optional<Charset> FindCharset(std::string_view name) {
    const auto& known = KnownCharsets();
    const auto found = known.find(NormalisedName(name));
    if (found == known.end()) {
        return std::nullopt;
    }
    return found->second;
}

void AppendAsUtf8(std::string& out, std::string_view bytes, const Charset& charset,
                  CharsetConverters& converters) {
    switch (charset.kind) {
        case Charset::Kind::Utf8:
            AppendValidUtf8(out, bytes);
            return;
        case Charset::Kind::CodePage:
            AppendCodePageAsUtf8(out, bytes);
            return;
        case Charset::Kind::Converter:
            AppendWithConverter(out, bytes, charset.converterName, converters);
            return;
    }
}

namespace {

struct BeyondAsciiLanes {
    LaneMarks operator()(ByteLanes lanes) const { return lanes >= EveryLane(0x80); }
};

// The length of the leading run of ASCII bytes.
std::size_t AsciiPrefix(std::string_view bytes) {
    return FindMarkedByte<BeyondAsciiLanes>(bytes, 0);
}

}  // namespace

// The caller must pass at below bytes.size(); at most four bytes, the longest UTF-8 sequence, are
// offered to U8_NEXT, which advances step past either the character or its ill-formed maximal
// subpart.
std::int32_t Utf8CodePointAt(std::string_view bytes, std::size_t at, std::size_t& length) {
    const auto* const data = reinterpret_cast<const std::uint8_t*>(bytes.data() + at);
    const auto available = static_cast<std::int32_t>(std::min<std::size_t>(bytes.size() - at, 4));
    std::int32_t step = 0;
    UChar32 codePoint = 0;
    U8_NEXT(data, step, available, codePoint);
    length = static_cast<std::size_t>(step);
    return codePoint;
}

void AppendValidUtf8(std::string& out, std::string_view bytes) {
    std::size_t runStart = 0;
    std::size_t i = 0;
    // Valid characters stay in the run begun at runStart and are copied in one append; each
    // ill-formed subpart flushes the run, adds U+FFFD and starts the next run after it. For
    // "a\xFFb": "a" is appended, then U+FFFD, and the final append adds "b".
    while ((i += AsciiPrefix(bytes.substr(i))) < bytes.size()) {
        std::size_t length = 0;
        if (Utf8CodePointAt(bytes, i, length) < 0) {
            out.append(bytes.substr(runStart, i - runStart)).append(kReplacementUtf8);
            runStart = i + length;
        }
        i += length;
    }
    out.append(bytes.substr(runStart));
}

void AppendCodePageAsUtf8(std::string& out, std::string_view bytes) {
    // A value with no byte from 0x80 on is copied as it stands and returns before the table is
    // built.
    const std::size_t ascii = AsciiPrefix(bytes);
    out.append(bytes.substr(0, ascii));
    bytes.remove_prefix(ascii);
    if (bytes.empty()) {
        return;
    }
    // The UTF-8 form of each byte from 0x80 on, worked out once from the code page; none is
    // longer than three bytes.
    struct Utf8Form {
        std::array<char, 3> bytes;
        std::uint8_t length;
    };
    static const std::array<Utf8Form, 128> kHighBytes = [] {
        std::array<Utf8Form, 128> table{};
        for (std::size_t i = 0; i < table.size(); ++i) {
            const char byte = static_cast<char>(0x80 + i);
            std::string form;
            AppendCodePoint(form, DecodeAnsi(std::string_view(&byte, 1))[0]);
            std::memcpy(table[i].bytes.data(), form.data(), form.size());
            table[i].length = static_cast<std::uint8_t>(form.size());
        }
        return table;
    }();
    const std::size_t start = out.size();
    // Reserves three output bytes per input byte, the most any form needs, and trims to what was
    // written at the end; each memcpy copies all three table bytes but advances only by the form's
    // length, and the reserve keeps even the last copy in bounds.
    out.resize(start + 3 * bytes.size());
    char* to = out.data() + start;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            *to++ = c;
        } else {
            const Utf8Form& form = kHighBytes[byte - 0x80];
            std::memcpy(to, form.bytes.data(), form.bytes.size());
            to += form.length;
        }
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
}

std::size_t FindIllFormedUtf8(std::string_view bytes, std::size_t& length) {
    // The scan starts past the leading ASCII run, since no byte below 0x80 can begin an ill-formed
    // sequence.
    std::size_t i = AsciiPrefix(bytes);
    while (i < bytes.size()) {
        std::size_t step = 0;
        if (Utf8CodePointAt(bytes, i, step) < 0) {
            length = step;
            return i;
        }
        i += step;
        // Text in another script goes on character after character: a run of ASCII is
        // looked for only where one starts.
        if (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) {
            i += AsciiPrefix(bytes.substr(i));
        }
    }
    return std::string_view::npos;
}

bool IsAscii(std::string_view bytes) {
    // The leading ASCII run covers the whole input only when no byte is 0x80 or above; an empty
    // input gives true.
    return AsciiPrefix(bytes) == bytes.size();
}

bool IsValidUtf8(std::string_view bytes) {
    std::size_t length = 0;
    return FindIllFormedUtf8(bytes, length) == std::string_view::npos;
}

}  // namespace tolvanex
