#include "standard_record.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ascii_case.h"
#include "card_values.h"
#include "record_vocabulary.h"
#include "xml_tree.h"

namespace tolvanex {
namespace {

// Every line break (CR LF, CR or LF) becomes one space.
std::string LineBreaksToSpaces(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            result.push_back(' ');
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            result.push_back(text[i]);
        }
    }
    return result;
}

// The unescaped text: the text itself when it holds no backslash, else storage.
std::string_view Unescaped(std::string_view text, std::string& storage) {
    if (text.find('\\') == std::string_view::npos) {
        return text;
    }
    storage = Unescape(text);
    return storage;
}

bool StartsWithIgnoreAsciiCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           EqualsIgnoreAsciiCase(text.substr(0, prefix.size()), prefix);
}

// A value longer than this is written in steps of about its size, each handed on by the
// spill, so that the record never holds a large value whole.
constexpr std::size_t kTextStep = std::size_t{1} << 20;

class RecordWriter {
  public:
    RecordWriter(std::string& out, const std::function<void(std::string&)>& spill)
        : out_(out), spill_(spill) {}

    void Write(const Property& property);

  private:
    void Element(std::string_view name, std::string_view text, int* counter = nullptr);
    void Name(std::string_view value);
    void Address(const Property& property);
    void Telephone(const Property& property);

    std::string& out_;
    const std::function<void(std::string&)>& spill_;
    ElementCounters counters_;
};

void RecordWriter::Element(std::string_view name, std::string_view text, int* counter) {
    // "\t<", the name, its number and ">": the start tag, and the end tag after the text,
    // each put together first and appended at once.
    std::array<char, 48> tag;
    std::size_t length = 0;
    const auto add = [&tag, &length](std::string_view piece) {
        std::memcpy(tag.data() + length, piece.data(), piece.size());
        length += piece.size();
    };
    add("\t<");
    add(name);
    if (counter != nullptr) {
        if (*counter != 1) {
            length = static_cast<std::size_t>(
                std::to_chars(tag.data() + length, tag.data() + tag.size(), *counter).ptr -
                tag.data());
        }
        ++*counter;
    }
    add(">");
    const std::size_t startLength = length;
    out_.append(tag.data(), startLength);
    // Every line break reads back as one line feed. A step ends after an ASCII byte other than
    // CR, so that no character and no CR LF is cut.
    constexpr XmlTextRules kRules{XmlTextPlace::Content, LineBreaks::OneLineFeed, TextBytes::Utf8};
    while (spill_ && text.size() > kTextStep) {
        std::size_t end = kTextStep;
        while (end < text.size() &&
               (static_cast<unsigned char>(text[end - 1]) >= 0x80 || text[end - 1] == '\r')) {
            ++end;
        }
        AppendXmlText(out_, text.substr(0, end), kRules);
        spill_(out_);
        text.remove_prefix(end);
    }
    AppendXmlText(out_, text, kRules);
    // The end tag: "</", then the name and number from the start tag, then ">\r\n".
    tag[1] = '/';
    tag[0] = '<';
    std::memcpy(tag.data() + startLength - 1, ">\r\n", 3);
    out_.append(tag.data(), startLength + 2);
}

void RecordWriter::Write(const Property& property) {
    if (property.base64) {
        return;
    }
    // No mapped name is longer than NICKNAME.
    std::array<char, 8> upper;
    if (property.name.size() > upper.size()) {
        return;
    }
    for (std::size_t i = 0; i < property.name.size(); ++i) {
        const char c = property.name[i];
        upper[i] = AsciiUpper(c);
    }
    const std::string_view name(upper.data(), property.name.size());
    // Names are told apart by their length first: most properties are not mapped.
    const auto plain = [&](std::string_view element, int* counter = nullptr) {
        std::string storage;
        Element(element, TrimBlanks(Unescaped(property.value, storage)), counter);
    };
    switch (name.size()) {
        case 1:
            if (name == "N") {
                Name(property.value);
            }
            return;
        case 2:
            if (name == "FN") {
                plain("FN");
            }
            return;
        case 3:
            if (name == "ORG") {
                plain("ORG");
            } else if (name == "URL") {
                plain("URL", &counters_.url);
            } else if (name == "ADR") {
                Address(property);
            } else if (name == "TEL") {
                Telephone(property);
            }
            return;
        case 4:
            if (name == "BDAY" || name == "ROLE" || name == "NOTE") {
                plain(name);
            }
            return;
        case 5:
            if (name == "TITLE") {
                plain("TITLE");
            } else if (name == "EMAIL") {
                plain("EMAIL", &counters_.email);
            }
            return;
        case 8:
            if (name == "NICKNAME") {
                plain("NICKNAME");
            }
            return;
        default:
            return;
    }
}

// The first components of a structured value, and how many components it has in all.
template <std::size_t kKept>
struct LeadingComponents {
    explicit LeadingComponents(std::string_view value) {
        ForEachComponent(value, [this](std::string_view component) {
            if (count < kKept) {
                parts[count] = component;
            }
            ++count;
        });
    }

    std::array<std::string_view, kKept> parts;
    std::size_t count = 0;
};

void RecordWriter::Name(std::string_view value) {
    const LeadingComponents<2> components(value);
    std::string storage;
    Element("LAST_NAME", TrimBlanks(Unescaped(components.parts[0], storage)));
    if (components.count > 1) {
        Element("FIRST_NAME", TrimBlanks(Unescaped(components.parts[1], storage)));
    }
}

// An address component as written: unescaped, line breaks as spaces, trimmed; the component
// itself when it holds no backslash and no line break, else storage.
std::string_view AddressPart(std::string_view component, std::string& storage) {
    if (std::none_of(component.begin(), component.end(),
                     [](char c) { return c == '\\' || c == '\r' || c == '\n'; })) {
        return TrimBlanks(component);
    }
    storage = LineBreaksToSpaces(Unescape(component));
    return TrimBlanks(storage);
}

void RecordWriter::Address(const Property& property) {
    // Post-office box, extended address, street, locality, region, postal code, country:
    // the box and anything after the country are not written.
    static constexpr std::size_t kWritten = 7;
    const LeadingComponents<kWritten> components(property.value);
    std::array<std::string, kWritten> storage;
    std::array<std::string_view, kWritten> parts;
    const std::size_t count = std::min(components.count, kWritten);
    for (std::size_t i = 1; i < count; ++i) {
        parts[i] = AddressPart(components.parts[i], storage[i]);
    }
    const bool work = HasTypeWord(property, "WORK");
    if (components.count > 2) {
        if (!parts[1].empty()) {
            Element(AddressFirstLine(work), parts[1]);
            Element(AddressSecondLine(work), parts[2]);
        } else {
            Element(AddressFirstLine(work), parts[2]);
        }
    }
    for (std::size_t i = 3; i < count; ++i) {
        Element(kPlaceElements[i - 3], parts[i]);
    }
}

void RecordWriter::Telephone(const Property& property) {
    std::string storage;
    std::string_view number = TrimBlanks(Unescaped(property.value, storage));
    if (StartsWithIgnoreAsciiCase(number, "tel:")) {
        number = TrimBlanks(number.substr(4));
    }
    // The type words that choose the element, looked for in one pass.
    TelephoneWords words;
    for (const Parameter& parameter : property.parameters) {
        if (!EqualsIgnoreAsciiCase(parameter.name, "TYPE")) {
            continue;
        }
        for (const std::string& value : parameter.values) {
            words.fax = words.fax || EqualsIgnoreAsciiCase(value, "FAX");
            words.cell = words.cell || EqualsIgnoreAsciiCase(value, "CELL");
            words.pager = words.pager || EqualsIgnoreAsciiCase(value, "PAGER");
            words.work = words.work || EqualsIgnoreAsciiCase(value, "WORK");
        }
    }
    const TelephoneElement element = TelephoneElementFor(words);
    Element(element.name, number,
            element.counter != nullptr ? &(counters_.*element.counter) : nullptr);
}

}  // namespace

void AppendStandardRecord(std::string& out, const Card& card,
                          const std::function<void(std::string&)>& spill) {
    // Room for the record as most cards give it, so that a file's records grow in a few
    // steps rather than element by element.
    constexpr std::size_t kFrame = 32;       // "<contact>", "</contact>" and their line breaks
    constexpr std::size_t kPerElement = 32;  // an element's tags, indent and line break
    std::size_t expected = kFrame;
    for (const Property& property : card.properties) {
        expected += property.value.size() + kPerElement;
    }
    // A large value handed on in steps needs no room for the whole of it.
    out.reserve(out.size() + (spill ? std::min(expected, 2 * kTextStep) : expected));
    out.append("<contact>\r\n");
    RecordWriter writer(out, spill);
    for (const Property& property : card.properties) {
        writer.Write(property);
    }
    out.append("</contact>\r\n");
}

}  // namespace tolvanex
