#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tolvanex {

// Where text goes: element content, or a double-quoted attribute value.
enum class XmlTextPlace { Content, Attribute };

// How the line breaks of a text are written.
enum class LineBreaks {
    AsTheyAre,               // CR and LF copied
    WithoutCarriageReturns,  // LF copied, CR left out
    OneLineFeed,             // CR LF, CR and LF each as "&#10;": they read back as one LF
    References,              // LF as "&#10;" and CR as "&#13;": they read back unchanged
};

// What the bytes of a text are.
enum class TextBytes {
    // UTF-8, checked: each ill-formed sequence (its maximal part, as the Unicode standard
    // advises) becomes U+FFFD.
    Utf8,
    // A code page's bytes, or UTF-8 that is not checked: bytes from 0x80 on are copied but
    // for U+FFFE and U+FFFF in UTF-8, and U+FFFD is written as a character reference, which
    // every encoding holds.
    CodePage,
};

struct XmlTextRules {
    XmlTextPlace place;
    LineBreaks lineBreaks;
    TextBytes bytes;
};

// xCard's text and attribute values, whose line breaks read back unchanged.
inline constexpr XmlTextRules kXCardText{XmlTextPlace::Content, LineBreaks::References,
                                         TextBytes::Utf8};
inline constexpr XmlTextRules kXCardAttribute{XmlTextPlace::Attribute, LineBreaks::References,
                                              TextBytes::Utf8};

// Whether a start tag opens an element or is the whole, empty element.
enum class TagForm { Open, Empty };

// An element's name and its one attribute, when attributeName is not empty.
struct XmlTag {
    std::string_view name;
    std::string_view attributeName = {};
    std::string_view attributeValue = {};
};

class XmlRoom;

// Where XML is put together in many small pieces before it goes to its document: a buffer
// that takes a piece with a copy into room it has, without a string's bookkeeping for each
// piece. MoveTo hands the bytes on.
class XmlOut {
  public:
    // Bytes from this many on are handed on to a sink rather than held.
    static constexpr std::size_t kHandedOnFrom = std::size_t{1} << 20;

    using Sink = std::function<void(std::string_view bytes)>;

    // A buffer of its own.
    XmlOut();
    // The buffer that the room keeps, given back to it after.
    explicit XmlOut(XmlRoom& room);
    ~XmlOut();
    XmlOut(const XmlOut&) = delete;
    XmlOut& operator=(const XmlOut&) = delete;

    // Every byte written since the start or the last MoveTo, handed on or not.
    std::size_t Size() const { return handedOn_ + static_cast<std::size_t>(at_ - buffer_.get()); }

    // Drops what was written after the first size bytes, which must not go back before the
    // bytes handed on.
    void CutTo(std::size_t size) { at_ = buffer_.get() + (size - handedOn_); }

    void Append(char byte) {
        if (at_ == end_) {
            AppendOutOfRoom(std::string_view(&byte, 1));
            return;
        }
        *at_++ = byte;
    }

    void Append(std::string_view bytes) {
        const std::size_t size = bytes.size();
        if (static_cast<std::size_t>(end_ - at_) < size) {
            AppendOutOfRoom(bytes);
            return;
        }
        if (size != 0) {
            std::memcpy(at_, bytes.data(), size);
        }
        at_ += size;
    }

    // Appends what was written to out and starts again with nothing.
    void MoveTo(std::string& out);

    // From now on, once kHandedOnFrom bytes would be held, what was written goes to the sink
    // instead, and a piece that large goes there as it is: a large value (a picture) is never
    // held here whole, nor copied into a larger buffer.
    void HandOnTo(Sink sink) { sink_ = std::move(sink); }

    // The buffer is the C library's, so that it grows in place where it can: a large one
    // gets more pages without a copy of those it has.
    struct FreeBytes {
        void operator()(char* bytes) const;
    };

  private:
    void AppendOutOfRoom(std::string_view bytes);
    // Makes room for more bytes after those written.
    void Grow(std::size_t more);

    XmlRoom* room_ = nullptr;
    std::unique_ptr<char, FreeBytes> buffer_;
    std::size_t capacity_ = 0;
    char* at_ = nullptr;
    char* end_ = nullptr;
    Sink sink_;
    // The bytes given to the sink since the start or the last MoveTo.
    std::size_t handedOn_ = 0;
};

// The buffer that one XmlOut leaves to the next, so that the XML of file after file is put
// together in memory already touched. An XmlOut made while another one has the buffer gets
// one of its own.
class XmlRoom {
  public:
    // Gives back a buffer that a large document made grow.
    void Reset();

  private:
    friend class XmlOut;

    std::unique_ptr<char, XmlOut::FreeBytes> buffer_;
    std::size_t capacity_ = 0;
};

// Appends text as XML character data or as a double-quoted attribute value, by the rules:
// "&", "<" and ">" as references, and in an attribute the quote and TAB too; line breaks as
// the rules say; and U+FFFD for what XML forbids (a control character other than TAB, LF and
// CR, U+FFFE, U+FFFF) and for ill-formed UTF-8, so that every XML parser reads the result.
void AppendXmlText(XmlOut& out, std::string_view text, const XmlTextRules& rules);
void AppendXmlText(std::string& out, std::string_view text, const XmlTextRules& rules);

// Whether text is written into element content as it is and holds no blank: printable
// ASCII other than a space and markup, as a base64 picture most often is.
bool IsPlainXmlText(std::string_view text);

// The helpers below run for every element of a document of a hundred megabytes or more, and
// are small enough to be written where they are called.

// Appends two spaces per level of depth.
inline void AppendXmlIndent(XmlOut& out, int depth) {
    static constexpr std::string_view kSpaces = "                                ";
    auto count = static_cast<std::size_t>(depth) * 2;
    for (; count > kSpaces.size(); count -= kSpaces.size()) {
        out.Append(kSpaces);
    }
    out.Append(kSpaces.substr(0, count));
}

// Appends "<name attribute="value">", or "<name .../>" when empty.
inline void AppendXmlStartTag(XmlOut& out, const XmlTag& tag, TagForm form) {
    out.Append('<');
    out.Append(tag.name);
    if (!tag.attributeName.empty()) {
        out.Append(' ');
        out.Append(tag.attributeName);
        out.Append("=\"");
        AppendXmlText(out, tag.attributeValue, kXCardAttribute);
        out.Append('"');
    }
    out.Append(form == TagForm::Empty ? std::string_view("/>") : std::string_view(">"));
}

// Appends "</name>".
inline void AppendXmlEndTag(XmlOut& out, std::string_view name) {
    out.Append("</");
    out.Append(name);
    out.Append('>');
}

// Appends an element that holds only text: "<name>text</name>", or "<name/>" without text.
inline void AppendXmlLeaf(XmlOut& out, std::string_view name, std::string_view text) {
    AppendXmlStartTag(out, XmlTag{name}, text.empty() ? TagForm::Empty : TagForm::Open);
    if (!text.empty()) {
        AppendXmlText(out, text, kXCardText);
        AppendXmlEndTag(out, name);
    }
}

// Appends, indented from depth, an element whose count children each hold only text:
// appendChild(out, i) appends child i with AppendXmlLeaf. The element is written on one
// line when it has at most one child, and on one line per child otherwise, each line
// ending in LF.
template <typename AppendChild>
void AppendXmlLeafParent(XmlOut& out, int depth, const XmlTag& tag, std::size_t count,
                         AppendChild appendChild) {
    AppendXmlIndent(out, depth);
    AppendXmlStartTag(out, tag, count == 0 ? TagForm::Empty : TagForm::Open);
    if (count == 0) {
        out.Append('\n');
        return;
    }
    if (count == 1) {
        appendChild(out, std::size_t{0});
    } else {
        out.Append('\n');
        for (std::size_t i = 0; i < count; ++i) {
            AppendXmlIndent(out, depth + 1);
            appendChild(out, i);
            out.Append('\n');
        }
        AppendXmlIndent(out, depth);
    }
    AppendXmlEndTag(out, tag.name);
    out.Append('\n');
}

}  // namespace tolvanex
