#include "xml_tree.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tolvanex {
void AppendXmlText(std::string& out, std::string_view text, XmlTextPlace place) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    // The bytes that are copied as they are: printable ASCII but for markup (and, in an
    // attribute, its quote).
    static constexpr auto kPlain = [] {
        std::array<std::array<bool, 256>, 2> plain{};
        for (int byte = 0x20; byte <= 0x7F; ++byte) {
            plain[0][byte] = byte != '&' && byte != '<' && byte != '>';
            plain[1][byte] = plain[0][byte] && byte != '"';
        }
        return plain;
    }();
    const std::array<bool, 256>& plain = kPlain[place == XmlTextPlace::Attribute ? 1 : 0];
    std::size_t i = 0;
    while (i < text.size()) {
        // Most text is plain ASCII (base64 pictures run to many kilobytes): copy runs whole.
        std::size_t run = i;
        while (run + 8 <= text.size() && IsPlainXmlWord(text.data() + run, place)) {
            run += 8;
        }
        while (run < text.size() && plain[static_cast<unsigned char>(text[run])]) {
            ++run;
        }
        out.append(text.substr(i, run - i));
        i = run;
        if (i == text.size()) {
            break;
        }
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80) {
            std::size_t length = 0;
            std::uint32_t codePoint = 0;
            if (byte >= 0xC2 && byte <= 0xDF) {
                length = 2;
                codePoint = byte & 0x1F;
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                length = 3;
                codePoint = byte & 0x0F;
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                length = 4;
                codePoint = byte & 0x07;
            }
            bool valid = length > 0 && i + length <= text.size();
            for (std::size_t k = 1; valid && k < length; ++k) {
                const auto next = static_cast<unsigned char>(text[i + k]);
                valid = (next & 0xC0) == 0x80;
                codePoint = (codePoint << 6) | (next & 0x3F);
            }
            valid = valid && !(length == 3 && codePoint < 0x800) &&
                    !(length == 4 && (codePoint < 0x10000 || codePoint > 0x10FFFF)) &&
                    !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
            if (!valid) {
                out += kReplacement;
                ++i;
            } else if (codePoint == 0xFFFE || codePoint == 0xFFFF) {
                out += kReplacement;
                i += length;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (byte) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += place == XmlTextPlace::Attribute ? "&quot;" : "\"";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            case '\t':
                out += place == XmlTextPlace::Attribute ? "&#9;" : "\t";
                break;
            default:
                if (byte < 0x20) {
                    out += kReplacement;
                } else {
                    out += static_cast<char>(byte);
                }
        }
        ++i;
    }
}

void AppendXmlIndent(std::string& out, int depth) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

void AppendXmlStartTag(std::string& out, const XmlTag& tag, TagForm form) {
    out += '<';
    out += tag.name;
    if (!tag.attributeName.empty()) {
        out += ' ';
        out += tag.attributeName;
        out += "=\"";
        AppendXmlText(out, tag.attributeValue, XmlTextPlace::Attribute);
        out += '"';
    }
    out += form == TagForm::Empty ? "/>" : ">";
}

void AppendXmlEndTag(std::string& out, std::string_view name) {
    out += "</";
    out += name;
    out += '>';
}

void AppendXmlLeaf(std::string& out, std::string_view name, std::string_view text) {
    AppendXmlStartTag(out, XmlTag{name}, text.empty() ? TagForm::Empty : TagForm::Open);
    if (!text.empty()) {
        AppendXmlText(out, text, XmlTextPlace::Content);
        AppendXmlEndTag(out, name);
    }
}

}  // namespace tolvanex
