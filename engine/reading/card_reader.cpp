#include "card_reader.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "byte_scan.h"
#include "card_values.h"
#include "charsets.h"
#include "file_ops.h"
#include "replacement_character.h"

namespace tolvanex {
namespace {

// A UTF-8 file is ill-formed only when its mark says UTF-8 and its bytes do not agree; a
// UTF-16 file's lines are well-formed UTF-8 once decoded.
enum class FileEncoding { Utf8, IllFormedUtf8, CodePage, Utf16Le, Utf16Be };

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool IsUtf16(FileEncoding encoding) {
    return encoding == FileEncoding::Utf16Le || encoding == FileEncoding::Utf16Be;
}

struct LineBreakLanes {
    LaneMarks operator()(ByteLanes lanes) const {
        return (lanes == EveryLane('\n')) | (lanes == EveryLane('\r'));
    }
};

// The offset of the first CR or LF from start on, or npos.
std::size_t FindLineBreak(std::string_view bytes, std::size_t start) {
    const std::size_t found = FindMarkedByte<LineBreakLanes>(bytes, start);
    return found == bytes.size() ? std::string_view::npos : found;
}

enum class Boundary { None, Begin, End };

Boundary BoundaryOf(std::string_view line);

// Whether a physical line goes on the logical line before it: it starts with a space or a
// tab, and it is no indented BEGIN line, which starts a card.
bool ContinuesFold(std::string_view line) {
    return !line.empty() && (line.front() == ' ' || line.front() == '\t') &&
           BoundaryOf(line) != Boundary::Begin;
}

// Whether a physical line goes on a logical line that ends with a quoted-printable soft
// break: every line does, indented BEGIN and END lines too, but a BEGIN or END line that
// starts at the line's start, which an exporter that left a stray "=" at the end of a value
// wrote as the card's boundary.
bool JoinsSoftBreak(std::string_view line) {
    return (!line.empty() && (line.front() == ' ' || line.front() == '\t')) ||
           BoundaryOf(line) == Boundary::None;
}

using Walked = std::function<void(const char* done)>;

// The physical lines of the file, as UTF-8 for a UTF-16 file and as the file's bytes
// otherwise, one line ahead: a line given by Peek stays valid until the Peek after the
// next Advance, so the line before it can still be read while it is looked at.
class PhysicalLines {
  public:
    // Walked, when set, is told how far the lines of a long folded value have been taken.
    PhysicalLines(std::string_view bytes, FileEncoding encoding, const Walked* walked = nullptr)
        : bytes_(bytes), encoding_(encoding), walked_(walked) {}

    std::optional<std::string_view> Peek() {
        if (!peeked_) {
            peeked_ = IsUtf16(encoding_) ? ReadUtf16Line() : ReadByteLine();
            if (peeked_ && encoding_ != FileEncoding::CodePage && peeked_->starts_with(kUtf8Mark)) {
                // Exports glued together leave a byte-order mark at the start of a line.
                peeked_->remove_prefix(kUtf8Mark.size());
            }
        }
        return peeked_;
    }

    void Advance() {
        peeked_.reset();
        current_ = 1 - current_;
    }

    // Advances past the peeked line and every following line that continues the fold,
    // without decoding them: the rest of a base64 value that is not wanted.
    void SkipFoldedLines() {
        // The skipped lines never become the line before: the buffer stays the next Peek's.
        peeked_.reset();
        if (IsUtf16(encoding_)) {
            const std::size_t units = (bytes_.size() + 1) / 2;
            while (position_ < units && (Unit(position_) == u' ' || Unit(position_) == u'\t')) {
                position_ = Utf16LineBreakEnd(Utf16LineBreak(position_));
                TellWalked();
            }
            return;
        }
        while (NextFoldedLine()) {
            TellWalked();
        }
    }

    // Appends, each without its first byte, the peeked line and every following line that
    // continues the fold: the rest of a folded line whose value goes on in them. The peeked
    // line must continue it.
    void AppendFoldedLines(std::string& out) {
        if (IsUtf16(encoding_)) {
            for (std::optional<std::string_view> line = Peek(); line && ContinuesFold(*line);
                 line = Peek()) {
                out.append(line->substr(1));
                Advance();
                TellWalked();
            }
            return;
        }
        // The lines of a long value, such as a picture's, are taken straight from the file.
        out.append(peeked_->substr(1));
        peeked_.reset();
        bool reserved = false;
        while (const std::optional<std::string_view> line = NextFoldedLine()) {
            if (!reserved && out.size() >= kLongValue &&
                out.size() + line->size() > out.capacity()) {
                // Grown by doubling, a value as large as the file would be held about twice
                // while it moves to its larger room: it is given all the room it needs at once.
                out.reserve(out.size() + line->size() - 1 + FoldedLength());
                reserved = true;
            }
            out.append(line->substr(1));
            TellWalked();
        }
    }

  private:
    static constexpr std::size_t kLongValue = std::size_t{1} << 20;

    // The next line of a file's bytes that continues the fold, which is then taken; nullopt,
    // with nothing taken, where the fold ends.
    std::optional<std::string_view> NextFoldedLine() {
        if (position_ >= bytes_.size() || (bytes_[position_] != ' ' && bytes_[position_] != '\t')) {
            return std::nullopt;
        }
        const std::size_t end = FindLineBreak(bytes_, position_);
        const std::size_t lineEnd = end == std::string_view::npos ? bytes_.size() : end;
        const std::string_view line = bytes_.substr(position_, lineEnd - position_);
        if (!ContinuesFold(line)) {
            return std::nullopt;
        }
        position_ = end == std::string_view::npos ? bytes_.size() : LineBreakEnd(end);
        return line;
    }

    // How many bytes the rest of the fold adds, each line without its first byte; nothing is
    // taken.
    std::size_t FoldedLength() {
        const std::size_t position = position_;
        const std::size_t loneCarriageReturnsEnd = loneCarriageReturnsEnd_;
        std::size_t length = 0;
        while (const std::optional<std::string_view> line = NextFoldedLine()) {
            length += line->size() - 1;
        }
        position_ = position;
        loneCarriageReturnsEnd_ = loneCarriageReturnsEnd;
        return length;
    }

    // Within a long folded value, tells walked every few megabytes the point up to which the
    // file's bytes have been taken: a value as large as the file then does not keep all of
    // them at hand while it is read. Only taken bytes lie before it; nothing peeked.
    void TellWalked() {
        constexpr std::size_t kStep = std::size_t{4} << 20;
        const std::size_t at =
            IsUtf16(encoding_) ? std::min(2 * position_, bytes_.size()) : position_;
        if (walked_ != nullptr && *walked_ && at >= toldAt_ + kStep) {
            toldAt_ = at;
            (*walked_)(bytes_.data() + at);
        }
    }

    std::optional<std::string_view> ReadByteLine() {
        if (position_ >= bytes_.size()) {
            return std::nullopt;
        }
        const std::size_t end = FindLineBreak(bytes_, position_);
        const std::string_view line =
            bytes_.substr(position_, end == std::string_view::npos ? end : end - position_);
        position_ = end == std::string_view::npos ? bytes_.size() : LineBreakEnd(end);
        return line;
    }

    // Where the line break at lineBreak ends. A run of CRs before an LF is one line break:
    // phones end their lines with CR CR LF. Each CR of a run that no LF follows is a line
    // break of its own; such a run is looked at once, not once for each of its CRs.
    std::size_t LineBreakEnd(std::size_t lineBreak) {
        if (lineBreak < loneCarriageReturnsEnd_) {
            return lineBreak + 1;
        }
        std::size_t end = lineBreak;
        while (end < bytes_.size() && bytes_[end] == '\r') {
            ++end;
        }
        if (end < bytes_.size() && bytes_[end] == '\n') {
            return end + 1;
        }
        loneCarriageReturnsEnd_ = end;
        return lineBreak + 1;
    }

    // The first CR or LF unit from start on, or the end.
    std::size_t Utf16LineBreak(std::size_t start) {
        const std::size_t units = (bytes_.size() + 1) / 2;
        // The byte that holds a unit's low half: first in UTF-16LE, second in UTF-16BE.
        const std::size_t low = encoding_ == FileEncoding::Utf16Le ? 0 : 1;
        for (std::size_t offset = 2 * start; offset < bytes_.size();) {
            const std::size_t found = FindLineBreak(bytes_, offset);
            if (found == std::string_view::npos) {
                break;
            }
            const std::size_t unit = found / 2;
            if (found % 2 == low && 2 * unit + 1 < bytes_.size() &&
                bytes_[2 * unit + (1 - low)] == '\0') {
                return unit;
            }
            offset = found + 1;
        }
        return units;
    }

    std::size_t Utf16LineBreakEnd(std::size_t lineBreak) {
        const std::size_t units = (bytes_.size() + 1) / 2;
        if (lineBreak >= units) {
            return units;
        }
        if (lineBreak < loneCarriageReturnsEnd_) {
            return lineBreak + 1;
        }
        std::size_t end = lineBreak;
        while (end < units && Unit(end) == u'\r') {
            ++end;
        }
        if (end < units && Unit(end) == u'\n') {
            return end + 1;
        }
        loneCarriageReturnsEnd_ = end;
        return lineBreak + 1;
    }

    // Code unit i; an odd last byte counts as one more unit that reads as U+FFFD.
    char16_t Unit(std::size_t i) const {
        if (2 * i + 1 >= bytes_.size()) {
            return static_cast<char16_t>(kReplacementCodePoint);
        }
        const auto first = static_cast<unsigned char>(bytes_[2 * i]);
        const auto second = static_cast<unsigned char>(bytes_[2 * i + 1]);
        return encoding_ == FileEncoding::Utf16Le ? static_cast<char16_t>(first | second << 8)
                                                  : static_cast<char16_t>(first << 8 | second);
    }

    std::optional<std::string_view> ReadUtf16Line() {
        const std::size_t units = (bytes_.size() + 1) / 2;
        if (position_ >= units) {
            return std::nullopt;
        }
        // The line is decoded into the buffer that the line before it does not use. The
        // buffer only grows: its bytes past the line are left as they are, not cleared.
        std::string& line = buffers_[1 - current_];
        const std::size_t end = Utf16LineBreak(position_);
        // Three bytes of UTF-8 at most for each unit; a surrogate pair gives four for two.
        if (line.size() < 3 * (end - position_)) {
            line.resize(3 * (end - position_));
        }
        std::size_t length = 0;
        for (std::size_t i = position_; i < end; ++i) {
            const char16_t unit = Unit(i);
            if (unit < 0x80) {
                line[length++] = static_cast<char>(unit);
                continue;
            }
            char32_t codePoint = unit;
            if (U16_IS_LEAD(unit) && i + 1 < end && U16_IS_TRAIL(Unit(i + 1))) {
                codePoint = U16_GET_SUPPLEMENTARY(unit, Unit(i + 1));
                ++i;
            } else if (U16_IS_SURROGATE(unit)) {
                codePoint = kReplacementCodePoint;
            }
            U8_APPEND_UNSAFE(line.data(), length, codePoint);
        }
        position_ = Utf16LineBreakEnd(end);
        return std::string_view(line.data(), length);
    }

    std::string_view bytes_;
    FileEncoding encoding_;
    std::size_t position_ = 0;  // in bytes, or in code units for UTF-16
    // The end of the last run of CRs seen that no LF follows, in the same measure.
    std::size_t loneCarriageReturnsEnd_ = 0;
    std::optional<std::string_view> peeked_;
    std::array<std::string, 2> buffers_;
    int current_ = 0;
    const Walked* walked_;
    std::size_t toldAt_ = 0;
};

// The offset of the first colon outside quotes, if any, searching on from where the last
// search of the same growing line stopped (from, and whether it stopped inside quotes): a
// line folded a great many times is searched once, not once per fold.
std::optional<std::size_t> FindValueColon(std::string_view line, std::size_t& from, bool& quoted) {
    std::size_t colon = 0;  // the first colon from `from` on, once searched
    bool colonSearched = false;
    while (from < line.size()) {
        if (quoted) {
            const std::size_t quote = line.find('"', from);
            from = quote == std::string_view::npos ? line.size() : quote + 1;
            quoted = quote == std::string_view::npos;
            continue;
        }
        if (!colonSearched || colon < from) {
            colon = std::min(line.find(':', from), line.size());
            colonSearched = true;
        }
        const std::size_t quote = line.substr(0, colon).find('"', from);
        if (quote == std::string_view::npos) {
            from = colon;
            if (colon < line.size()) {
                return colon;
            }
            return std::nullopt;
        }
        quoted = true;
        from = quote + 1;
    }
    return std::nullopt;
}

// The colon that ends the parameters of a line whose last quote is never closed: that quote
// is a stray character ("TEL;X-A=\"unterminated:555"), and the first colon after it ends
// them. Quotes before it pair up as they do in any line.
std::optional<std::size_t> FindColonAfterStrayQuote(std::string_view line) {
    for (std::size_t from = 0;;) {
        const std::size_t colon = line.find(':', from);
        const std::size_t quote = line.find('"', from);
        if (colon == std::string_view::npos || colon < quote) {
            return colon == std::string_view::npos ? std::nullopt : std::optional(colon);
        }
        const std::size_t closing = line.find('"', quote + 1);
        from = (closing == std::string_view::npos ? quote : closing) + 1;
    }
}

// "BEGIN:VCARD" and "END:VCARD" in any ASCII case, after an optional group, with spaces and
// tabs allowed around the colon and at the end. A line with parameters is no boundary.
Boundary BoundaryOf(std::string_view line) {
    // Most lines are no boundary and end otherwise: their end is looked at first.
    std::string_view end = line;
    while (!end.empty() && (end.back() == ' ' || end.back() == '\t')) {
        end.remove_suffix(1);
    }
    constexpr std::string_view kVcard = "VCARD";
    if (end.size() < kVcard.size() ||
        !EqualsIgnoreAsciiCase(end.substr(end.size() - kVcard.size()), kVcard)) {
        return Boundary::None;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return Boundary::None;
    }
    // Some exports indent their BEGIN lines.
    std::string_view name = TrimBlanks(line.substr(0, colon));
    if (name.find(';') != std::string_view::npos) {
        return Boundary::None;
    }
    if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) {
        name.remove_prefix(dot + 1);
    }
    const Boundary boundary = EqualsIgnoreAsciiCase(name, "BEGIN") ? Boundary::Begin
                              : EqualsIgnoreAsciiCase(name, "END") ? Boundary::End
                                                                   : Boundary::None;
    if (boundary == Boundary::None ||
        !EqualsIgnoreAsciiCase(TrimBlanks(line.substr(colon + 1)), "VCARD")) {
        return Boundary::None;
    }
    return boundary;
}

// A content line's name, group and parameters, and where its value starts. One header is
// filled again for every content line, so its storage is kept from line to line.
struct Header {
    Property property;  // without its value, which is never set
    std::size_t valueStart = 0;
    bool quotedPrintable = false;
    std::optional<Charset> charset;
    bool charsetNamed = false;               // a CHARSET is given, known or not
    std::vector<Parameter> spareParameters;  // storage for the parameters of later lines
    std::size_t longestText = 0;             // the longest name and parameters it has held
};

// Appends text of the file (names, parameters, values without a CHARSET of their own) as
// UTF-8.
void AppendFileText(std::string& out, std::string_view bytes, FileEncoding encoding) {
    switch (encoding) {
        case FileEncoding::CodePage:
            AppendCodePageAsUtf8(out, bytes);
            return;
        case FileEncoding::IllFormedUtf8:
            AppendValidUtf8(out, bytes);
            return;
        case FileEncoding::Utf8:
        case FileEncoding::Utf16Le:
        case FileEncoding::Utf16Be:
            out.append(bytes);
            return;
    }
}

bool IsBareEncoding(std::string_view word) {
    // vCard 2.1 exports write base64 as "B" too: PHOTO;JPEG;B:...
    for (const std::string_view encoding : {"QUOTED-PRINTABLE", "BASE64", "B", "8BIT", "7BIT"}) {
        if (EqualsIgnoreAsciiCase(word, encoding)) {
            return true;
        }
    }
    return false;
}

// "name=value[,value]*", or a bare vCard 2.1 parameter, into parameter (whose storage is
// reused). Every quote is removed from the values and every comma splits them, quoted or
// not: TEL;TYPE="voice,work" has two types.
void ParseParameter(std::string_view text, FileEncoding encoding, Parameter& parameter) {
    std::string_view values = text;
    parameter.name.clear();
    if (const std::size_t equals = text.find('='); equals != std::string_view::npos) {
        AppendFileText(parameter.name, text.substr(0, equals), encoding);
        values = text.substr(equals + 1);
    } else {
        parameter.name.assign(IsBareEncoding(text) ? "ENCODING" : "TYPE");
    }
    std::size_t count = 0;
    for (std::size_t start = 0;;) {
        const std::size_t comma = values.find(',', start);
        const std::string_view piece = values.substr(start, comma - start);
        if (count == parameter.values.size()) {
            parameter.values.emplace_back();
        }
        std::string& value = parameter.values[count++];
        value.clear();
        if (piece.find('"') == std::string_view::npos) {
            AppendFileText(value, piece, encoding);
        } else {
            for (std::size_t i = 0; i < piece.size();) {
                const std::size_t quote = piece.find('"', i);
                AppendFileText(value, piece.substr(i, quote - i), encoding);
                i = quote == std::string_view::npos ? piece.size() : quote + 1;
            }
        }
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    parameter.values.resize(count);
}

// Calls onPiece with every piece of the text between separators outside quotes.
template <typename OnPiece>
void ForEachUnquotedPiece(std::string_view text, char separator, OnPiece onPiece) {
    std::size_t start = 0;
    if (text.find('"') == std::string_view::npos) {
        for (std::size_t end; (end = text.find(separator, start)) != std::string_view::npos;
             start = end + 1) {
            onPiece(text.substr(start, end - start));
        }
    } else {
        bool quoted = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '"') {
                quoted = !quoted;
            } else if (text[i] == separator && !quoted) {
                onPiece(text.substr(start, i - start));
                start = i + 1;
            }
        }
    }
    onPiece(text.substr(start));
}

// Fills the header of a content line whose value starts after the colon.
void ParseHeader(std::string_view line, std::size_t colon, FileEncoding fileEncoding,
                 Header& header) {
    header.valueStart = colon + 1;
    // ASCII is the same text in every encoding, and it is what names and parameters are
    // written in nearly always.
    const std::string_view text = line.substr(0, colon);
    header.longestText = std::max(header.longestText, text.size());
    const FileEncoding encoding = IsAscii(text) ? FileEncoding::Utf8 : fileEncoding;
    Property& property = header.property;
    property.group.clear();
    property.name.clear();
    property.base64 = false;
    std::vector<Parameter>& parameters = property.parameters;
    std::size_t count = 0;
    std::size_t lastEncoding = std::string_view::npos;  // which parameter says it last
    std::size_t lastCharset = std::string_view::npos;
    bool first = true;
    ForEachUnquotedPiece(text, ';', [&](std::string_view piece) {
        if (first) {
            first = false;
            std::string_view name = piece;
            if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) {
                AppendFileText(property.group, name.substr(0, dot), encoding);
                name.remove_prefix(dot + 1);
            }
            AppendFileText(property.name, name, encoding);
        } else if (!piece.empty()) {
            if (count == parameters.size()) {
                if (header.spareParameters.empty()) {
                    parameters.emplace_back();
                } else {
                    parameters.push_back(std::move(header.spareParameters.back()));
                    header.spareParameters.pop_back();
                }
            }
            Parameter& parameter = parameters[count];
            ParseParameter(piece, encoding, parameter);
            if (EqualsIgnoreAsciiCase(parameter.name, "ENCODING")) {
                lastEncoding = count;
            } else if (EqualsIgnoreAsciiCase(parameter.name, "CHARSET")) {
                lastCharset = count;
            }
            ++count;
        }
    });
    while (parameters.size() > count) {
        header.spareParameters.push_back(std::move(parameters.back()));
        parameters.pop_back();
    }
    // Where ENCODING or CHARSET is given more than once, or with several values, the last
    // value counts.
    const auto lastValue = [&parameters](std::size_t at) {
        return at == std::string_view::npos ? std::string_view()
                                            : std::string_view(parameters[at].values.back());
    };
    const std::string_view transfer = lastValue(lastEncoding);
    header.quotedPrintable = EqualsIgnoreAsciiCase(transfer, "QUOTED-PRINTABLE");
    property.base64 =
        EqualsIgnoreAsciiCase(transfer, "BASE64") || EqualsIgnoreAsciiCase(transfer, "B");
    header.charset.reset();
    header.charsetNamed = lastCharset != std::string_view::npos;
    if (const std::string_view name = lastValue(lastCharset); !name.empty()) {
        header.charset = FindCharset(name);
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Appends the bytes of a quoted-printable text: "=XX" becomes that byte; a malformed "=" and
// every other byte stay.
void AppendQuotedPrintableBytes(std::string& bytes, std::string_view text) {
    for (std::size_t equals = text.find('='); equals != std::string_view::npos;
         equals = text.find('=')) {
        bytes.append(text.substr(0, equals));
        text.remove_prefix(equals);
        const int high = text.size() > 2 ? HexDigit(text[1]) : -1;
        const int low = high >= 0 ? HexDigit(text[2]) : -1;
        if (low >= 0) {
            bytes.push_back(static_cast<char>(high << 4 | low));
            text.remove_prefix(3);
        } else {
            bytes.push_back('=');
            text.remove_prefix(1);
        }
    }
    bytes.append(text);
}

// Replaces out with the decoded value; scratch is storage for the quoted-printable bytes, and
// converters open the national character sets. A value beyond ASCII that no CHARSET
// declares, in a file whose text is not known to be UTF-8, is left as its bytes and true
// returned: the character set its card declares on another line decides it (see
// SettleUndeclaredValues).
bool DecodeValue(std::string& out, std::string_view raw, const Header& header,
                 FileEncoding encoding, std::string& scratch, CharsetConverters& converters) {
    out.clear();
    if (header.quotedPrintable) {
        scratch.clear();
        AppendQuotedPrintableBytes(scratch, raw);
        if (header.charset) {
            AppendAsUtf8(out, scratch, *header.charset, converters);
        } else if (!header.charsetNamed && !IsAscii(scratch)) {
            out.append(scratch);
            return true;
        } else if (encoding == FileEncoding::CodePage) {
            AppendCodePageAsUtf8(out, scratch);
        } else {
            AppendValidUtf8(out, scratch);
        }
    } else if (header.charset && encoding == FileEncoding::CodePage) {
        AppendAsUtf8(out, raw, *header.charset, converters);
    } else if ((encoding == FileEncoding::CodePage || encoding == FileEncoding::IllFormedUtf8) &&
               !header.charsetNamed && !IsAscii(raw)) {
        out.append(raw);
        return true;
    } else {
        AppendFileText(out, raw, encoding);
    }
    return false;
}

// Whether DecodeValue gives the raw value as it stands and returns false: no quoted-printable
// and no character set to convert it from, in text that is UTF-8 already.
bool StandsDecoded(std::string_view raw, const Header& header, FileEncoding encoding) {
    if (header.quotedPrintable || (header.charset && encoding == FileEncoding::CodePage)) {
        return false;
    }
    return encoding == FileEncoding::Utf8 || IsUtf16(encoding) || IsAscii(raw);
}

// One logical line: physical lines joined by quoted-printable soft breaks and folding.
struct LogicalLine {
    std::string_view text;
    Header* header = nullptr;  // once the line has a colon outside quotes
};

// Where a card's properties wait in a scratch file: the properties of the first span come
// first.
struct ParkedSpan {
    std::uint64_t offset = 0;
    std::size_t size = 0;
};

// A card that is not yet handed over.
struct PendingCard {
    Card card;
    bool closed = false;
    // The first character set other than UTF-8 that a CHARSET of the card names.
    std::optional<Charset> charset;
    // The properties whose value DecodeValue left as its bytes, by their place among all
    // of the card's properties, those parked included.
    std::vector<std::size_t> undeclared;
    // The card's first properties, where they wait in the reading's scratch file; the card
    // holds those that came after them.
    std::vector<ParkedSpan> parked;
    std::size_t parkedCount = 0;
    // Set for a card that the file never closes and that holds no property: it is no card.
    bool dropped = false;
    // Closed cards that wait in the reading's scratch file, each whole and settled, in place
    // of the card this entry would hold: how many, and where, one after another.
    std::size_t spooledCards = 0;
    ParkedSpan spooled;
};

void PutCount(std::string& out, std::size_t count) {
    char bytes[sizeof count];
    std::memcpy(bytes, &count, sizeof count);
    out.append(bytes, sizeof count);
}

void PutText(std::string& out, std::string_view text) {
    PutCount(out, text.size());
    out.append(text);
}

std::size_t TakeCount(std::string_view& in) {
    std::size_t count = 0;
    std::memcpy(&count, in.data(), sizeof count);
    in.remove_prefix(sizeof count);
    return count;
}

void TakeText(std::string_view& in, std::string& text) {
    const std::size_t size = TakeCount(in);
    text.assign(in.substr(0, size));
    in.remove_prefix(size);
}

// A property as it is parked, and back.
void PutProperty(std::string& out, const Property& property) {
    PutText(out, property.group);
    PutText(out, property.name);
    PutCount(out, property.parameters.size());
    for (const Parameter& parameter : property.parameters) {
        PutText(out, parameter.name);
        PutCount(out, parameter.values.size());
        for (const std::string& value : parameter.values) {
            PutText(out, value);
        }
    }
    PutText(out, property.value);
    out.push_back(property.base64 ? '1' : '0');
}

void TakeProperty(std::string_view& in, Property& property) {
    TakeText(in, property.group);
    TakeText(in, property.name);
    property.parameters.resize(TakeCount(in));
    for (Parameter& parameter : property.parameters) {
        TakeText(in, parameter.name);
        parameter.values.resize(TakeCount(in));
        for (std::string& value : parameter.values) {
            TakeText(in, value);
        }
    }
    TakeText(in, property.value);
    property.base64 = in.front() == '1';
    in.remove_prefix(1);
}

// A whole card as it is spooled, after the size of what follows it, and back.
void PutCard(std::string& out, const Card& card) {
    const std::size_t sizeAt = out.size();
    PutCount(out, 0);
    PutCount(out, static_cast<std::size_t>(card.parent + 1));
    PutCount(out, card.parentPropertyCount);
    PutCount(out, card.properties.size());
    for (const Property& property : card.properties) {
        PutProperty(out, property);
    }
    const std::size_t size = out.size() - sizeAt - sizeof size;
    std::memcpy(out.data() + sizeAt, &size, sizeof size);
}

// in holds one card as PutCard wrote it, without its size.
void TakeCard(std::string_view in, Card& card) {
    card.parent = static_cast<int>(TakeCount(in)) - 1;
    card.parentPropertyCount = TakeCount(in);
    card.properties.resize(TakeCount(in));
    for (Property& property : card.properties) {
        TakeProperty(in, property);
    }
}

// Decodes the values that no CHARSET declared, by one rule whatever the card names: a value
// whose bytes are UTF-8 is UTF-8. Phones that export in a national character set often
// declare it on one line of a card only: the card's other values are in the first such set
// it names, and in the file's text when it names none (or UTF-8 alone).
void SettleUndeclaredValues(PendingCard& pending, FileEncoding encoding, std::string& scratch,
                            CharsetConverters& converters) {
    for (const std::size_t index : pending.undeclared) {
        std::string& value = pending.card.properties[index].value;
        if (IsValidUtf8(value)) {
            continue;
        }
        scratch.swap(value);
        value.clear();
        if (pending.charset) {
            AppendAsUtf8(value, scratch, *pending.charset, converters);
        } else if (encoding == FileEncoding::CodePage) {
            AppendCodePageAsUtf8(value, scratch);
        } else {
            AppendValidUtf8(value, scratch);
        }
    }
    pending.undeclared.clear();
}

}  // namespace

// Storage that one reading leaves to the next, so that the lines, cards and properties of a
// folder of small files do not each allocate their own.
struct ReadingStorage {
    Header header;
    std::string joined;   // a logical line joined from several physical ones
    std::string scratch;  // the bytes of a quoted-printable value
    std::vector<Property> spareProperties;
    std::vector<std::vector<Property>> spareLists;
    std::deque<PendingCard> pending;  // empty between readings
    CharsetConverters converters;

    // Gives back what an unusual file made grow, so that the storage kept between files
    // stays small.
    void Trim() {
        constexpr std::size_t kKeptText = 64 * 1024;
        constexpr std::size_t kKeptHeaderText = 1024;
        constexpr std::size_t kKeptProperties = 256;
        constexpr std::size_t kKeptParameters = 64;
        constexpr std::size_t kKeptLists = 4;
        for (std::string* text : {&joined, &scratch}) {
            if (text->capacity() > kKeptText) {
                *text = std::string();
            }
        }
        // Names and parameters of any length may sit in the spare properties and parameters
        // after a file with long ones, so these go then.
        if (header.longestText > kKeptHeaderText) {
            header = Header();
            std::vector<Property>().swap(spareProperties);
            std::vector<std::vector<Property>>().swap(spareLists);
        }
        if (spareProperties.size() > kKeptProperties) {
            std::vector<Property>().swap(spareProperties);
        }
        if (header.spareParameters.size() > kKeptParameters) {
            std::vector<Parameter>().swap(header.spareParameters);
        }
        if (spareLists.size() > kKeptLists) {
            std::vector<std::vector<Property>>().swap(spareLists);
        }
        for (std::vector<Property>& list : spareLists) {
            if (list.capacity() > kKeptProperties) {
                list = std::vector<Property>();
            }
        }
    }
};

CardReadingRoom::CardReadingRoom() = default;

CardReadingRoom::~CardReadingRoom() = default;

void CardReadingRoom::Reset() {
    if (idle_) {
        idle_->Trim();
    }
}

// The room's storage for one reading, or storage of its own for a reading without a room or
// one that starts while another one with the same room is still going.
class CardReadingRoom::Lease {
  public:
    explicit Lease(CardReadingRoom* room)
        : room_(room),
          storage_(room != nullptr && room->idle_ ? std::move(room->idle_)
                                                  : std::make_unique<ReadingStorage>()) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() {
        // Cards that a reading that failed left.
        storage_->pending.clear();
        if (room_ != nullptr) {
            room_->idle_ = std::move(storage_);
        }
    }

    ReadingStorage& operator*() const { return *storage_; }

  private:
    CardReadingRoom* room_;
    std::unique_ptr<ReadingStorage> storage_;
};

namespace {

class Unfolder {
  public:
    Unfolder(std::string_view bytes, FileEncoding encoding, Base64Values base64,
             ReadingStorage& storage, const Walked& walked)
        : lines_(bytes, encoding, &walked),
          encoding_(encoding),
          base64_(base64),
          joined_(storage.joined),
          header_(storage.header) {}

    bool Next(LogicalLine& line) {
        const std::optional<std::string_view> first = lines_.Peek();
        if (!first) {
            return false;
        }
        lines_.Advance();
        line = LogicalLine{*first, nullptr};
        std::size_t searched = 0;
        bool quoted = false;
        bool joined = false;
        const auto append = [&](std::string_view more) {
            if (!joined) {
                joined_.assign(line.text);
                joined = true;
            }
            joined_.append(more);
            line.text = joined_;
        };
        for (;;) {
            if (!line.header) {
                if (const std::optional<std::size_t> colon =
                        FindValueColon(line.text, searched, quoted)) {
                    ParseHeader(line.text, *colon, encoding_, header_);
                    line.header = &header_;
                }
            }
            const std::optional<std::string_view> next = lines_.Peek();
            if (!next) {
                break;
            }
            if (line.header && line.header->quotedPrintable && line.text.ends_with('=') &&
                JoinsSoftBreak(*next)) {
                line.text.remove_suffix(1);
                if (joined) {
                    joined_.pop_back();
                }
                append(*next);
            } else if (ContinuesFold(*next)) {
                if (line.header && line.header->property.base64 && base64_ == Base64Values::Drop) {
                    // The line's first part is looked at again: it is kept aside, so that the
                    // file's bytes up to the end of the skipped lines are done with.
                    if (!joined) {
                        joined_.assign(line.text);
                        joined = true;
                        line.text = joined_;
                    }
                    lines_.SkipFoldedLines();
                    continue;
                }
                if (line.header && !line.header->quotedPrintable) {
                    // Nothing but folding can join more to this line: all of its folded lines
                    // are taken at once, and the line after them starts the next one.
                    if (!joined) {
                        joined_.assign(line.text);
                    }
                    lines_.AppendFoldedLines(joined_);
                    line.text = joined_;
                    break;
                }
                append(next->substr(1));
            } else {
                break;
            }
            lines_.Advance();
        }
        if (!line.header && quoted) {
            if (const std::optional<std::size_t> colon = FindColonAfterStrayQuote(line.text)) {
                ParseHeader(line.text, *colon, encoding_, header_);
                line.header = &header_;
            }
        }
        return true;
    }

  private:
    PhysicalLines lines_;
    FileEncoding encoding_;
    Base64Values base64_;
    std::string& joined_;
    Header& header_;
};

// Whether the file's bytes, unfolded, are well-formed UTF-8. Unfolding removes only ASCII
// that starts at a line break or at a soft break's "=", so a file that is well-formed as it
// stands is well-formed unfolded, and so is every ill-formed sequence that is not a
// character's beginning cut off right there ("Ren\xE9e" in Windows-1252 stays ill-formed).
// Only a cut like that, as when an exporter folded a line inside a character, needs the
// unfolding pass.

// A line this long is a value (a picture) as large as the file may be.
constexpr std::size_t kLongLine = std::size_t{1} << 20;

// A line read straight from the file (not joined or converted) marks how far a walk has come.
void TellWalked(const Walked& walked, std::string_view bytes, std::string_view line) {
    if (walked && std::less_equal<const char*>()(bytes.data(), line.data()) &&
        std::less<const char*>()(line.data(), bytes.data() + bytes.size())) {
        walked(line.data());
    }
}

// FindIllFormedUtf8 over the whole text, in steps that tell walked how far the search has
// come. A step that ends inside a sequence finds it ill-formed near its end; the search
// then looks again from there with the bytes that follow.
std::size_t FindIllFormedUtf8InSteps(std::string_view bytes, std::size_t& length,
                                     const Walked& walked) {
    constexpr std::size_t kStep = std::size_t{8} << 20;
    if (!walked) {
        return FindIllFormedUtf8(bytes, length);
    }
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = std::min(bytes.size(), start + kStep);
        const std::size_t found = FindIllFormedUtf8(bytes.substr(start, end - start), length);
        if (found == std::string_view::npos) {
            start = end;
            walked(bytes.data() + start);
        } else if (end < bytes.size() && start + found + 4 > end) {
            start += found;
        } else {
            return start + found;
        }
    }
    return std::string_view::npos;
}

bool UnfoldsToUtf8(std::string_view bytes, const Walked& walked, ReadingStorage& storage) {
    std::size_t length = 0;
    const std::size_t illFormed = FindIllFormedUtf8InSteps(bytes, length, walked);
    if (illFormed == std::string_view::npos) {
        return true;
    }
    const auto lead = static_cast<unsigned char>(bytes[illFormed]);
    const std::size_t cut = illFormed + length;
    if (lead < 0xC2 || lead > 0xF4 || cut >= bytes.size() ||
        std::string_view("=\r\n").find(bytes[cut]) == std::string_view::npos) {
        return false;
    }
    Unfolder unfolder(bytes, FileEncoding::Utf8, Base64Values::Keep, storage, walked);
    LogicalLine line;
    while (unfolder.Next(line)) {
        if (!IsValidUtf8(line.text)) {
            return false;
        }
        TellWalked(walked, bytes, line.text);
    }
    return true;
}

FileEncoding DetectEncoding(std::string_view& bytes, const Walked& walked,
                            ReadingStorage& storage) {
    const auto byte = [&bytes](std::size_t i) {
        return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : -1;
    };
    if (bytes.starts_with(kUtf8Mark)) {
        bytes.remove_prefix(kUtf8Mark.size());
        std::size_t length = 0;
        return FindIllFormedUtf8InSteps(bytes, length, walked) == std::string_view::npos
                   ? FileEncoding::Utf8
                   : FileEncoding::IllFormedUtf8;
    }
    if (byte(0) == 0xFF && byte(1) == 0xFE) {
        bytes.remove_prefix(2);
        return FileEncoding::Utf16Le;
    }
    if (byte(0) == 0xFE && byte(1) == 0xFF) {
        bytes.remove_prefix(2);
        return FileEncoding::Utf16Be;
    }
    if (byte(0) == 0x00 && byte(1) >= 0x01 && byte(1) <= 0x7F) {
        return FileEncoding::Utf16Be;
    }
    if (byte(0) >= 0x01 && byte(0) <= 0x7F && byte(1) == 0x00) {
        return FileEncoding::Utf16Le;
    }
    return UnfoldsToUtf8(bytes, walked, storage) ? FileEncoding::Utf8 : FileEncoding::CodePage;
}

// The open cards and the cards not yet handed over, in order of their BEGIN lines. A card
// is handed over once it and every card before it are closed, so a card nested in another
// follows its parent. The storage of a handed-over card that the receiver left in place is
// kept for the cards that follow.
class CardAssembler {
  public:
    CardAssembler(const std::function<void(Card&&)>& onCard, FileEncoding encoding,
                  ReadingStorage& storage)
        : onCard_(onCard),
          encoding_(encoding),
          pending_(storage.pending),
          spareProperties_(storage.spareProperties),
          spareLists_(storage.spareLists),
          scratch_(storage.scratch),
          converters_(storage.converters) {}

    bool InsideCard() const { return !open_.empty(); }

    void Begin() {
        PendingCard& pending = pending_.emplace_back();
        if (!spareLists_.empty()) {
            pending.card.properties = std::move(spareLists_.back());
            spareLists_.pop_back();
        } else if (open_.empty()) {
            // Room for the properties of a usual card, so that it is not moved as it grows. A
            // nested card waits for its parent with the others nested in it, as many as the
            // file holds: it takes only the room it needs.
            pending.card.properties.reserve(kUsualPropertyCount);
        }
        if (!open_.empty()) {
            PendingCard& parent = EntryAt(open_.back().entry);
            pending.card.parent = static_cast<int>(open_.back().ordinal);
            pending.card.parentPropertyCount = parent.parkedCount + parent.card.properties.size();
            // The card it is nested in waits until it is closed.
            ParkIfMany(parent);
        }
        open_.push_back(OpenCard{poppedEntries_ + pending_.size() - 1, cardsBegun_++});
    }

    void End() {
        if (open_.empty()) {
            return;
        }
        const std::size_t entry = open_.back().entry;
        open_.pop_back();
        PendingCard& closed = EntryAt(entry);
        closed.closed = true;
        // Unless it is the first, it waits for a card before it, which is still open.
        if (&closed != &pending_.front() && !SpoolIfMany(entry)) {
            ParkIfMany(closed);
        }
        while (!pending_.empty() && pending_.front().closed) {
            PendingCard& front = pending_.front();
            if (front.spooledCards > 0) {
                HandOverSpooled(front);
            } else if (!front.dropped) {
                Unpark(front);
                SettleUndeclaredValues(front, encoding_, scratch_, converters_);
                onCard_(std::move(front.card));
                Keep(front.card.properties);
            }
            pending_.pop_front();
            ++poppedEntries_;
        }
    }

    // A new last property of the innermost open card, with the storage of an earlier one
    // when there is one: the caller fills in all of it.
    Property& Add() {
        std::vector<Property>& properties = EntryAt(open_.back().entry).card.properties;
        if (spareProperties_.empty()) {
            return properties.emplace_back();
        }
        Property& property = properties.emplace_back(std::move(spareProperties_.back()));
        spareProperties_.pop_back();
        return property;
    }

    // The innermost open card's last property declares its value's character set.
    void Declared(const Charset& charset) {
        PendingCard& pending = EntryAt(open_.back().entry);
        if (!pending.charset && charset.kind != Charset::Kind::Utf8) {
            pending.charset = charset;
        }
    }

    // The innermost open card's last property holds the bytes of a value that no CHARSET
    // declares.
    void Undeclared() {
        PendingCard& pending = EntryAt(open_.back().entry);
        pending.undeclared.push_back(pending.parkedCount + pending.card.properties.size() - 1);
    }

    void Finish() {
        while (!open_.empty()) {
            PendingCard& unclosed = EntryAt(open_.back().entry);
            unclosed.dropped = unclosed.card.properties.empty() && unclosed.parkedCount == 0;
            End();
        }
    }

  private:
    static constexpr std::size_t kUsualPropertyCount = 32;
    // Cards nested in cards nested in cards, as deep as a file goes, each wait for the one
    // around them: past this many cards waiting, the properties of a card that waits are
    // parked in a scratch file rather than held, so that memory does not grow with the depth.
    static constexpr std::size_t kHeldCards = 1024;

    // Parks the properties of a waiting card when many cards wait; where the scratch file
    // cannot take them, they stay.
    void ParkIfMany(PendingCard& pending) {
        if (pending_.size() <= kHeldCards || pending.card.properties.empty()) {
            return;
        }
        parkedBytes_.clear();
        for (const Property& property : pending.card.properties) {
            PutProperty(parkedBytes_, property);
        }
        const std::uint64_t offset = parkedFile_.Size();
        if (!parkedFile_.Append(parkedBytes_)) {
            return;
        }
        pending.parked.push_back(ParkedSpan{offset, parkedBytes_.size()});
        pending.parkedCount += pending.card.properties.size();
        std::vector<Property>().swap(pending.card.properties);
    }

    // Moves a closed card that waits to the scratch file, whole and settled, when many cards
    // wait, so that memory does not grow with the cards that wait for one never closed; the
    // cards spooled one after another share one entry. False where it stays.
    bool SpoolIfMany(std::size_t entry) {
        PendingCard& closed = EntryAt(entry);
        PendingCard* const before = entry > poppedEntries_ ? &EntryAt(entry - 1) : nullptr;
        const bool afterSpooled = before != nullptr && before->spooledCards > 0;
        if (closed.dropped || (pending_.size() <= kHeldCards && !afterSpooled)) {
            return false;
        }
        Unpark(closed);
        SettleUndeclaredValues(closed, encoding_, scratch_, converters_);
        parkedBytes_.clear();
        PutCard(parkedBytes_, closed.card);
        const std::uint64_t offset = parkedFile_.Size();
        if (!parkedFile_.Append(parkedBytes_)) {
            return false;
        }
        Keep(closed.card.properties);
        std::vector<Property>().swap(closed.card.properties);
        std::vector<std::size_t>().swap(closed.undeclared);
        if (afterSpooled && entry == poppedEntries_ + pending_.size() - 1 &&
            before->spooled.offset + before->spooled.size == offset) {
            before->spooled.size += parkedBytes_.size();
            ++before->spooledCards;
            pending_.pop_back();
        } else {
            closed.spooled = ParkedSpan{offset, parkedBytes_.size()};
            closed.spooledCards = 1;
        }
        return true;
    }

    // Hands over the cards that an entry holds spooled, in order, read back a piece of the
    // scratch file at a time.
    void HandOverSpooled(const PendingCard& entry) {
        constexpr std::size_t kPiece = std::size_t{1} << 20;
        std::uint64_t unread = entry.spooled.offset;
        const std::uint64_t end = entry.spooled.offset + entry.spooled.size;
        parkedBytes_.clear();
        std::size_t at = 0;  // where the next card's size starts in parkedBytes_
        // Reads on until parkedBytes_ holds this many bytes from at on.
        const auto hold = [&](std::size_t bytes) {
            if (parkedBytes_.size() - at >= bytes) {
                return;
            }
            parkedBytes_.erase(0, at);
            at = 0;
            const std::uint64_t more = std::min<std::uint64_t>(
                end - unread, std::max(kPiece, bytes - parkedBytes_.size()));
            parkedFile_.Read(unread, static_cast<std::size_t>(more), parkedBytes_);
            unread += more;
        };
        for (std::size_t handed = 0; handed < entry.spooledCards; ++handed) {
            std::size_t size = 0;
            hold(sizeof size);
            std::memcpy(&size, parkedBytes_.data() + at, sizeof size);
            hold(sizeof size + size);
            Card card;
            if (!spareLists_.empty()) {
                card.properties = std::move(spareLists_.back());
                spareLists_.pop_back();
            }
            TakeCard(std::string_view(parkedBytes_).substr(at + sizeof size, size), card);
            at += sizeof size + size;
            onCard_(std::move(card));
            Keep(card.properties);
        }
    }

    // Brings the parked properties of a card back before those it holds.
    void Unpark(PendingCard& pending) {
        if (pending.parked.empty()) {
            return;
        }
        std::vector<Property> properties(pending.parkedCount);
        std::size_t next = 0;
        for (const ParkedSpan& span : pending.parked) {
            parkedBytes_.clear();
            parkedFile_.Read(span.offset, span.size, parkedBytes_);
            for (std::string_view in = parkedBytes_; !in.empty();) {
                TakeProperty(in, properties[next++]);
            }
        }
        std::move(pending.card.properties.begin(), pending.card.properties.end(),
                  std::back_inserter(properties));
        pending.card.properties.swap(properties);
        std::vector<ParkedSpan>().swap(pending.parked);
        pending.parkedCount = 0;
    }

    // A value longer than this gives its storage back rather than keep it for later ones.
    static constexpr std::size_t kKeptValueCapacity = 4096;
    // At most this many properties and lists wait for later cards, and a card's list of more
    // properties goes with it: the properties of a card of very many are not moved for nothing.
    static constexpr std::size_t kSpareProperties = 1024;
    static constexpr std::size_t kSpareLists = 64;

    PendingCard& EntryAt(std::size_t entry) { return pending_[entry - poppedEntries_]; }

    // No more spare storage is kept than the cards of a usual file reuse: the many cards
    // handed over at once when a deep nest closes give theirs back.
    void Keep(std::vector<Property>& properties) {
        if (properties.empty() || properties.capacity() > kSpareProperties ||
            spareLists_.size() >= kSpareLists) {
            return;
        }
        for (Property& property : properties) {
            if (spareProperties_.size() >= kSpareProperties) {
                break;
            }
            if (property.value.capacity() > kKeptValueCapacity) {
                property.value = std::string();
            }
            spareProperties_.push_back(std::move(property));
        }
        properties.clear();
        spareLists_.push_back(std::move(properties));
    }

    const std::function<void(Card&&)>& onCard_;
    FileEncoding encoding_;
    std::deque<PendingCard>& pending_;
    // An open card: its entry among all that pending_ held (each entry holds one card, or
    // many spooled), and its ordinal among the cards.
    struct OpenCard {
        std::size_t entry;
        std::size_t ordinal;
    };
    std::vector<OpenCard> open_;  // innermost last
    std::size_t poppedEntries_ = 0;
    std::size_t cardsBegun_ = 0;
    std::vector<Property>& spareProperties_;
    std::vector<std::vector<Property>>& spareLists_;
    std::string& scratch_;
    CharsetConverters& converters_;
    ScratchFile parkedFile_;
    std::string parkedBytes_;
};

// A UTF-32 file's text as UTF-8, its byte-order mark included, for the reading of UTF-8
// files; nullopt for a file without a UTF-32 mark. A unit that is no character becomes
// U+FFFD, and bytes after the last whole unit are dropped.
std::optional<std::string> Utf32AsUtf8(std::string_view bytes) {
    const bool little = bytes.starts_with(std::string_view("\xFF\xFE\0\0", 4));
    if (!little && !bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4))) {
        return std::nullopt;
    }
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        UChar32 unit = 0;
        for (int i = 0; i < 4; ++i) {
            const auto byte = static_cast<unsigned char>(bytes[at + (little ? 3 - i : i)]);
            unit = static_cast<UChar32>(static_cast<std::uint32_t>(unit) << 8 | byte);
        }
        if (unit < 0 || unit > 0x10FFFF || U_IS_SURROGATE(unit)) {
            unit = kReplacementCodePoint;
        }
        char encoded[U8_MAX_LENGTH];
        std::int32_t length = 0;
        U8_APPEND_UNSAFE(encoded, length, unit);
        text.append(encoded, static_cast<std::size_t>(length));
    }
    return text;
}

}  // namespace

void ReadCards(std::string_view fileBytes, Base64Values base64,
               const std::function<void(Card&& card)>& onCard,
               const std::function<void(const char* done)>& walked, CardReadingRoom* room) {
    if (const std::optional<std::string> utf8 = Utf32AsUtf8(fileBytes)) {
        ReadCards(*utf8, base64, onCard, {}, room);
        return;
    }
    const CardReadingRoom::Lease storage(room);
    const FileEncoding encoding = DetectEncoding(fileBytes, walked, *storage);
    Unfolder unfolder(fileBytes, encoding, base64, *storage, walked);
    CardAssembler cards(onCard, encoding, *storage);
    LogicalLine line;
    while (unfolder.Next(line)) {
        switch (BoundaryOf(line.text)) {
            case Boundary::Begin:
                cards.Begin();
                continue;
            case Boundary::End:
                cards.End();
                TellWalked(walked, fileBytes, line.text);
                continue;
            case Boundary::None:
                break;
        }
        if (!cards.InsideCard() || line.header == nullptr) {
            continue;
        }
        // The header's name and parameters go to the card, and the header keeps the storage
        // that the card's new property brought. The header holds no value.
        Property& property = cards.Add();
        Property& parsed = line.header->property;
        property.group.swap(parsed.group);
        property.name.swap(parsed.name);
        property.parameters.swap(parsed.parameters);
        property.base64 = parsed.base64;
        if (line.header->charset) {
            cards.Declared(*line.header->charset);
        }
        const std::string_view raw = line.text.substr(line.header->valueStart);
        std::string& joined = (*storage).joined;
        if (property.base64 && base64 == Base64Values::Drop) {
            property.value.clear();
        } else if (raw.size() >= kLongLine && StandsDecoded(raw, *line.header, encoding)) {
            // A long value (a picture, as large as the file may be) is never held twice.
            if (line.text.data() == joined.data()) {
                // Joined from its folded lines, it becomes the value where it stands; the
                // value's storage goes on joining.
                property.value.swap(joined);
                property.value.erase(0, line.header->valueStart);
            } else {
                // Copied in pieces, the file's bytes behind each given back.
                property.value.clear();
                property.value.reserve(raw.size());
                for (std::size_t at = 0; at < raw.size(); at += kLongLine) {
                    property.value.append(raw.substr(at, kLongLine));
                    TellWalked(walked, fileBytes,
                               raw.substr(std::min(raw.size(), at + kLongLine) - 1));
                }
            }
        } else if (DecodeValue(property.value, raw, *line.header, encoding, (*storage).scratch,
                               (*storage).converters)) {
            cards.Undeclared();
        }
        // A long line read where it stands in the file is not looked at again.
        if (raw.size() >= kLongLine) {
            TellWalked(walked, fileBytes, raw.substr(raw.size() - 1));
        }
    }
    cards.Finish();
}

}  // namespace tolvanex
