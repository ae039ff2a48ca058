/*
 * Maps vCard type words to media types through a fixed table, and guesses a media type from the
 * first bytes of base64 data. SniffedMediaType asks FirstBytes for at most 16 decoded bytes, with
 * Base64Digit reading each character, then tests them against known leading signatures in a fixed
 * order. When no signature matches, the result is application/octet-stream. Every returned view
 * points at a string literal, so it outlives the call.
 */
#include "media_types.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

namespace tolvanex {
namespace {

// Words are kept upper-case because MediaTypeOfTypeWord upper-cases its input before comparing, so
// a lower-case entry here could never match.
struct WordType {
    std::string_view word;  // upper-case
    std::string_view mediaType;
};

constexpr std::array kWordTypes = {
    WordType{"AAC", "audio/aac"},
    WordType{"AIFF", "audio/aiff"},
    WordType{"AVI", "video/x-msvideo"},
    WordType{"BASIC", "audio/basic"},
    WordType{"BMP", "image/bmp"},
    WordType{"CGM", "image/cgm"},
    WordType{"GIF", "image/gif"},
    WordType{"GPG", "application/pgp-keys"},
    WordType{"HEIC", "image/heic"},
    WordType{"ICO", "image/vnd.microsoft.icon"},
    WordType{"JPEG", "image/jpeg"},
    WordType{"JPG", "image/jpeg"},
    WordType{"MP3", "audio/mpeg"},
    WordType{"MPEG", "video/mpeg"},
    WordType{"MPEG2", "video/mpeg"},
    WordType{"OGG", "audio/ogg"},
    WordType{"PDF", "application/pdf"},
    WordType{"PGP", "application/pgp-keys"},
    WordType{"PJPEG", "image/jpeg"},
    WordType{"PNG", "image/png"},
    WordType{"PS", "application/postscript"},
    WordType{"QTIME", "video/quicktime"},
    WordType{"SVG", "image/svg+xml"},
    WordType{"TIF", "image/tiff"},
    WordType{"TIFF", "image/tiff"},
    WordType{"WAV", "audio/wav"},
    WordType{"WAVE", "audio/wav"},
    WordType{"WBMP", "image/vnd.wap.wbmp"},
    WordType{"WEBP", "image/webp"},
    WordType{"X509", "application/pkix-cert"},
};

// Takes both base64 alphabets, with '+' and '-' both 62 and '/' and '_' both 63; padding '=' gives
// -1 and so ends decoding in FirstBytes.
int Base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+' || c == '-') {
        return 62;
    }
    if (c == '/' || c == '_') {
        return 63;
    }
    return -1;
}

// The first bytes (at most 16) that the base64 text encodes; white space is skipped and
// decoding stops at the first other character that is no base64 digit.
std::string FirstBytes(std::string_view base64Text) {
    std::string bytes;
    unsigned bits = 0;
    int bitCount = 0;
    for (const char c : base64Text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            continue;
        }
        const int digit = Base64Digit(c);
        if (digit < 0) {
            break;
        }
        // Only the low bitCount bits are still to be emitted, so higher bits pushed out of the
        // unsigned value do no harm. For example, two digits add 12 bits, one byte is taken out
        // and 4 bits are left for the next.
        bits = (bits << 6) | static_cast<unsigned>(digit);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes += static_cast<char>((bits >> bitCount) & 0xFF);
            // Sixteen bytes are enough for every test below: the longest reaches 14 bytes, and the
            // checks at offset 8 need 12.
            if (bytes.size() == 16) {
                break;
            }
        }
    }
    return bytes;
}

}  // namespace

// Only ASCII letters are upper-cased, and the table is searched one entry at a time. An unknown
// word gives an empty view.
std::string_view MediaTypeOfTypeWord(std::string_view word) {
    std::string upper(word);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    for (const WordType& entry : kWordTypes) {
        if (entry.word == upper) {
            return entry.mediaType;
        }
    }
    return {};
}

std::string_view SniffedMediaType(std::string_view base64Text) {
    const std::string bytes = FirstBytes(base64Text);
    const std::string_view head(bytes);
    // The offset is clamped to the size, so data shorter than offset plus magic gives false
    // instead of making substr throw.
    const auto at = [&](std::size_t offset, std::string_view magic) {
        return head.substr(std::min(offset, head.size())).starts_with(magic);
    };
    if (at(0, "\xFF\xD8\xFF")) {
        return "image/jpeg";
    }
    if (at(0, "\x89PNG\r\n\x1A\n")) {
        return "image/png";
    }
    if (at(0, "GIF87a") || at(0, "GIF89a")) {
        return "image/gif";
    }
    if (at(0, "BM")) {
        return "image/bmp";
    }
    // The lengths are given explicitly because these signatures hold a NUL, which would end a view
    // built from a plain character pointer.
    if (at(0, std::string_view("II*\0", 4)) || at(0, std::string_view("MM\0*", 4))) {
        return "image/tiff";
    }
    if (at(0, "RIFF") && at(8, "WEBP")) {
        return "image/webp";
    }
    if (at(0, "RIFF") && at(8, "WAVE")) {
        return "audio/wav";
    }
    if (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC"))) {
        return "audio/aiff";
    }
    if (at(0, "OggS")) {
        return "audio/ogg";
    }
    // This is the fallback test: a first byte of 0xFF with the top three bits of the second byte
    // set. A JPEG head never gets here because it is matched first.
    if (at(0, "ID3") || (head.size() >= 2 && head[0] == '\xFF' && (head[1] & 0xE0) == 0xE0)) {
        return "audio/mpeg";
    }
    if (at(0, "%PDF-")) {
        return "application/pdf";
    }
    if (at(0, "-----BEGIN PGP")) {
        return "application/pgp-keys";
    }
    return "application/octet-stream";
}

}  // namespace tolvanex
