#include "folder_names.h"

#include <cstddef>
#include <optional>

#include "paths.h"
#include "utf8_text.h"

namespace tolvanex {
namespace {

constexpr std::size_t kMaxPath = 260;

// The code point that starts at text[at], moving at past it; nullopt when the bytes there
// are not UTF-8 (stray continuation bytes, truncated or overlong forms, surrogates, values
// beyond U+10FFFF).
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) {
        return lead;
    }
    std::size_t length = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 1;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 2;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 3;
        smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    char32_t codePoint = lead & (0x3F >> length);
    for (; length > 0; --length, ++at) {
        if (at >= text.size() || !IsContinuationByte(text[at])) {
            return std::nullopt;
        }
        codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[at]) & 0x3F);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return std::nullopt;
    }
    return codePoint;
}

}  // namespace

bool IsBadFolderName(std::string_view name) {
    for (std::size_t at = 0; at < name.size();) {
        const std::optional<char32_t> codePoint = DecodeUtf8(name, at);
        if (!codePoint || *codePoint == U'?' || *codePoint < 32 ||
            (*codePoint >= 127 && *codePoint <= 159)) {
            return true;
        }
    }
    return false;
}

bool IsRootFolder(std::string_view folder) {
    return !folder.empty() && folder.find_first_not_of(kNativeSeparator) == std::string_view::npos;
}

bool IsTooLongToOpen(std::string_view folder) {
    return CharacterCount(folder) >= kMaxPath;
}

}  // namespace tolvanex
