#include "xml_tree.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "byte_scan.h"
#include "charsets.h"
#include "replacement_character.h"

namespace tolvanex {
namespace {

// The lanes of the bytes that XML text may not take as they are: those below kLowest (the
// control characters), markup, kQuote, and the bytes from 0x80 on, of which code-page text
// needs a look only at 0xEF, the first of U+FFFE and U+FFFF in UTF-8.
template <unsigned char kLowest, unsigned char kQuote, TextBytes kBytes>
struct SpecialLanes {
    LaneMarks operator()(ByteLanes lanes) const {
        const LaneMarks high =
            kBytes == TextBytes::Utf8 ? lanes >= EveryLane(0x80) : lanes == EveryLane(0xEF);
        return (lanes < EveryLane(kLowest)) | high | (lanes == EveryLane('&')) |
               (lanes == EveryLane('<')) | (lanes == EveryLane('>')) | (lanes == EveryLane(kQuote));
    }
};

std::string_view ReplacementText(TextBytes bytes) {
    return bytes == TextBytes::Utf8 ? kReplacementUtf8 : kReplacementReference;
}

// What an ASCII byte that is not copied as it is (markup, an attribute's quote, a control
// character) is written as.
std::string_view AsciiByteText(unsigned char byte, const XmlTextRules& rules) {
    const bool attribute = rules.place == XmlTextPlace::Attribute;
    const bool copiedBreaks = rules.lineBreaks == LineBreaks::AsTheyAre ||
                              rules.lineBreaks == LineBreaks::WithoutCarriageReturns;
    switch (byte) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        case '\t':
            return attribute ? "&#9;" : "\t";
        case '\n':
            return copiedBreaks ? "\n" : "&#10;";
        case '\r':
            switch (rules.lineBreaks) {
                case LineBreaks::AsTheyAre:
                    return "\r";
                case LineBreaks::WithoutCarriageReturns:
                    return "";
                case LineBreaks::OneLineFeed:
                    return "&#10;";
                case LineBreaks::References:
                    return "&#13;";
            }
            break;
    }
    return ReplacementText(rules.bytes);
}

// The length of the character or ill-formed sequence at text[i], a byte from 0x80 on, and
// whether XML takes it as it is.
std::size_t NonAsciiLength(std::string_view text, std::size_t i, TextBytes bytes, bool& allowed) {
    if (bytes == TextBytes::CodePage) {
        // U+FFFE and U+FFFF in UTF-8; any other byte is copied.
        allowed = !(text[i] == '\xEF' && i + 2 < text.size() && text[i + 1] == '\xBF' &&
                    (text[i + 2] == '\xBE' || text[i + 2] == '\xBF'));
        return allowed ? 1 : 3;
    }
    std::size_t length = 0;
    const std::int32_t codePoint = Utf8CodePointAt(text, i, length);
    allowed = codePoint >= 0 && codePoint != 0xFFFE && codePoint != 0xFFFF;
    return length;
}

void AppendBytes(XmlOut& out, std::string_view bytes) {
    out.Append(bytes);
}

void AppendBytes(std::string& out, std::string_view bytes) {
    out.append(bytes);
}

// Special is the SpecialLanes of the rules.
template <typename Special, typename Out>
void AppendText(Out& out, std::string_view text, const XmlTextRules& rules) {
    // Bytes are copied in runs as long as they can be, UTF-8 sequences included; only what is
    // written otherwise ends a run.
    std::size_t runStart = 0;
    const auto replace = [&](std::size_t at, std::size_t length, std::string_view with) {
        AppendBytes(out, text.substr(runStart, at - runStart));
        AppendBytes(out, with);
        runStart = at + length;
    };
    std::size_t i = 0;
    while ((i = FindMarkedByte<Special>(text, i)) < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            const bool crLf = byte == '\r' && rules.lineBreaks == LineBreaks::OneLineFeed &&
                              i + 1 < text.size() && text[i + 1] == '\n';
            const std::size_t length = crLf ? 2 : 1;
            replace(i, length, AsciiByteText(byte, rules));
            i += length;
            continue;
        }
        bool allowed = true;
        const std::size_t length = NonAsciiLength(text, i, rules.bytes, allowed);
        if (!allowed) {
            replace(i, length, ReplacementText(rules.bytes));
        }
        i += length;
    }
    AppendBytes(out, text.substr(runStart));
}

template <typename Out>
void AppendTextByRules(Out& out, std::string_view text, const XmlTextRules& rules) {
    // In content a quote is copied: the ampersand stands in for it.
    const bool attribute = rules.place == XmlTextPlace::Attribute;
    if (rules.bytes == TextBytes::Utf8) {
        attribute ? AppendText<SpecialLanes<0x20, '"', TextBytes::Utf8>>(out, text, rules)
                  : AppendText<SpecialLanes<0x20, '&', TextBytes::Utf8>>(out, text, rules);
    } else {
        attribute ? AppendText<SpecialLanes<0x20, '"', TextBytes::CodePage>>(out, text, rules)
                  : AppendText<SpecialLanes<0x20, '&', TextBytes::CodePage>>(out, text, rules);
    }
}

}  // namespace

XmlOut::XmlOut() = default;

XmlOut::XmlOut(XmlRoom& room)
    : room_(&room),
      buffer_(std::move(room.buffer_)),
      capacity_(std::exchange(room.capacity_, 0)),
      at_(buffer_.get()),
      end_(buffer_.get() + capacity_) {}

XmlOut::~XmlOut() {
    if (room_ != nullptr && capacity_ > room_->capacity_) {
        room_->buffer_ = std::move(buffer_);
        room_->capacity_ = capacity_;
    }
}

void XmlRoom::Reset() {
    constexpr std::size_t kKeptCapacity = std::size_t{2} << 20;
    if (capacity_ > kKeptCapacity) {
        buffer_.reset();
        capacity_ = 0;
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
    return FindMarkedByte<SpecialLanes<0x21, '&', TextBytes::Utf8>>(text, 0) == text.size();
}

void AppendXmlText(XmlOut& out, std::string_view text, const XmlTextRules& rules) {
    AppendTextByRules(out, text, rules);
}

void AppendXmlText(std::string& out, std::string_view text, const XmlTextRules& rules) {
    AppendTextByRules(out, text, rules);
}

}  // namespace tolvanex
