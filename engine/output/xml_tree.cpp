#include "xml_tree.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "byte_scan.h"
#include "replacement_character.h"

namespace tolvanex {
namespace {

// What a byte is in XML text: copied as it is, the first of a multi-byte UTF-8 sequence of
// the given length, or one to be written otherwise (markup, a control character, a byte that
// starts no valid sequence).
enum ByteKind : unsigned char { kCopied, kLead2, kLead3, kLead4, kOther };

using ByteKinds = std::array<ByteKind, 256>;

constexpr ByteKinds MakeByteKinds(XmlTextPlace place) {
    ByteKinds kinds{};
    for (int byte = 0; byte < 256; ++byte) {
        ByteKind kind = kOther;
        if (byte >= 0x20 && byte <= 0x7F) {
            const bool markup = byte == '&' || byte == '<' || byte == '>' ||
                                (place == XmlTextPlace::Attribute && byte == '"');
            kind = markup ? kOther : kCopied;
        } else if (byte >= 0xC2 && byte <= 0xDF) {
            kind = kLead2;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            kind = kLead3;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            kind = kLead4;
        }
        kinds[static_cast<std::size_t>(byte)] = kind;
    }
    return kinds;
}

constexpr ByteKinds kContentKinds = MakeByteKinds(XmlTextPlace::Content);
constexpr ByteKinds kAttributeKinds = MakeByteKinds(XmlTextPlace::Attribute);

// The length of the UTF-8 sequence of the given length that starts at text[i], or 0 when it
// is not valid UTF-8 (cut short, overlong, a surrogate, past U+10FFFF).
std::size_t ValidSequenceLength(std::string_view text, std::size_t i, std::size_t length) {
    if (i + length > text.size()) {
        return 0;
    }
    const auto byte = static_cast<unsigned char>(text[i]);
    std::uint32_t codePoint = length == 2   ? byte & 0x1FU
                              : length == 3 ? byte & 0x0FU
                                            : byte & 0x07U;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        codePoint = (codePoint << 6) | (next & 0x3FU);
    }
    const bool valid = !(length == 3 && codePoint < 0x800) &&
                       !(length == 4 && (codePoint < 0x10000 || codePoint > 0x10FFFF)) &&
                       !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
    return valid ? length : 0;
}

// What a byte of kind kOther is written as; a control character is U+FFFD.
std::string_view OtherByteText(unsigned char byte, XmlTextPlace place) {
    const bool attribute = place == XmlTextPlace::Attribute;
    switch (byte) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        case '\n':
            return "&#10;";
        case '\r':
            return "&#13;";
        case '\t':
            return attribute ? "&#9;" : "\t";
        default:
            return kReplacementUtf8;
    }
}

// The lanes that hold a byte below lowest or from 0x80 on, markup, or quote.
LaneMarks SpecialLanes(ByteLanes lanes, unsigned char lowest, unsigned char quote) {
    return (lanes < EveryLane(lowest)) | (lanes >= EveryLane(0x80)) | (lanes == EveryLane('&')) |
           (lanes == EveryLane('<')) | (lanes == EveryLane('>')) | (lanes == EveryLane(quote));
}

// How many bytes from i on are printable ASCII that is copied as it is: no markup and, in an
// attribute, no quote.
std::size_t PlainAsciiRun(std::string_view text, std::size_t i, XmlTextPlace place) {
    // In content a quote is copied: the ampersand stands in for it.
    const unsigned char quote = place == XmlTextPlace::Attribute ? '"' : '&';
    return FindMarkedByte(text, i,
                          [quote](ByteLanes lanes) { return SpecialLanes(lanes, 0x20, quote); }) -
           i;
}

// The buffer an XmlOut leaves to the next one on its thread, unless it grew past this.
constexpr std::size_t kKeptXmlOutCapacity = std::size_t{2} << 20;

struct KeptXmlOutBuffer {
    std::unique_ptr<char, XmlOut::FreeBytes> buffer;
    std::size_t capacity = 0;
};

thread_local KeptXmlOutBuffer keptXmlOutBuffer;

}  // namespace

XmlOut::XmlOut()
    : buffer_(std::move(keptXmlOutBuffer.buffer)),
      capacity_(std::exchange(keptXmlOutBuffer.capacity, 0)),
      at_(buffer_.get()),
      end_(buffer_.get() + capacity_) {}

XmlOut::~XmlOut() {
    if (capacity_ <= kKeptXmlOutCapacity && capacity_ > keptXmlOutBuffer.capacity) {
        keptXmlOutBuffer.buffer = std::move(buffer_);
        keptXmlOutBuffer.capacity = capacity_;
    }
}

void XmlOut::FreeBytes::operator()(char* bytes) const {
    std::free(bytes);
}

void XmlOut::AppendOutOfRoom(std::string_view bytes) {
    const auto held = static_cast<std::size_t>(at_ - buffer_.get());
    if (sink_ && held + bytes.size() >= kHandedOnFrom) {
        sink_(std::string_view(buffer_.get(), held));
        handedOn_ += held;
        at_ = buffer_.get();
        if (bytes.size() >= kHandedOnFrom) {
            sink_(bytes);
            handedOn_ += bytes.size();
            return;
        }
    }
    if (static_cast<std::size_t>(end_ - at_) < bytes.size()) {
        Grow(bytes.size());
    }
    std::memcpy(at_, bytes.data(), bytes.size());
    at_ += bytes.size();
}

void XmlOut::Grow(std::size_t more) {
    const auto size = static_cast<std::size_t>(at_ - buffer_.get());
    const std::size_t capacity = std::max({capacity_ * 2, size + more, std::size_t{4096}});
    char* const grown = static_cast<char*>(std::realloc(buffer_.get(), capacity));
    if (grown == nullptr) {
        throw std::bad_alloc();
    }
    static_cast<void>(buffer_.release());
    buffer_.reset(grown);
    capacity_ = capacity;
    at_ = buffer_.get() + size;
    end_ = buffer_.get() + capacity;
}

void XmlOut::MoveTo(std::string& out) {
    out.append(buffer_.get(), static_cast<std::size_t>(at_ - buffer_.get()));
    at_ = buffer_.get();
    handedOn_ = 0;
}

bool IsPlainXmlText(std::string_view text) {
    // Below 0x21: the blanks too.
    return FindMarkedByte(text, 0, [](ByteLanes lanes) {
               return SpecialLanes(lanes, 0x21, '&');
           }) == text.size();
}

void AppendXmlText(XmlOut& out, std::string_view text, XmlTextPlace place) {
    const ByteKinds& kinds = place == XmlTextPlace::Attribute ? kAttributeKinds : kContentKinds;
    // Bytes are copied in runs as long as they can be, valid UTF-8 sequences included; only a
    // byte that is written otherwise ends a run.
    std::size_t runStart = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const ByteKind kind = kinds[byte];
        if (kind == kCopied) {
            // Most text is plain ASCII (base64 pictures run to many kilobytes): once in it,
            // skip it in long steps.
            ++i;
            i += PlainAsciiRun(text, i, place);
            continue;
        }
        std::size_t length = 0;
        if (kind != kOther) {
            length = ValidSequenceLength(text, i, static_cast<std::size_t>(kind) + 1);
            // U+FFFE and U+FFFF are valid UTF-8 that XML does not allow.
            const bool nonCharacter = length == 3 && text[i] == '\xEF' && text[i + 1] == '\xBF' &&
                                      (text[i + 2] == '\xBE' || text[i + 2] == '\xBF');
            if (length != 0 && !nonCharacter) {
                i += length;
                continue;
            }
        }
        out.Append(text.substr(runStart, i - runStart));
        if (kind == kOther) {
            out.Append(OtherByteText(byte, place));
            ++i;
        } else {
            // An invalid sequence loses its first byte only; U+FFFE and U+FFFF are replaced
            // whole.
            out.Append(kReplacementUtf8);
            i += length == 0 ? 1 : length;
        }
        runStart = i;
    }
    out.Append(text.substr(runStart, i - runStart));
}

}  // namespace tolvanex
