#include "contact_record.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "ascii_case.h"
#include "codepage.h"
#include "record_vocabulary.h"
#include "replacement_character.h"
#include "xml_tree.h"

namespace tolvanex {
namespace {

template <typename Char>
using View = std::basic_string_view<Char>;

template <typename Char>
View<Char> Trim(View<Char> text) {
    while (!text.empty() && text.front() == Char(' ')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == Char(' ')) {
        text.remove_suffix(1);
    }
    return text;
}

// word is upper-case ASCII, so that each unit of the text takes one comparison: names and
// type words are looked for on every line of every source.
template <typename Char>
bool EqualsIgnoreCase(View<Char> text, std::string_view word) {
    if (text.size() != word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (AsciiUpper(text[i]) != Char(word[i])) {
            return false;
        }
    }
    return true;
}

// Type words are found anywhere in the name part, with no regard to parameter syntax:
// "TEL;TYPE=VOICE,WORK" and "TEL;WORK;VOICE" both hold "WORK".
template <typename Char>
bool ContainsIgnoreCase(View<Char> text, std::string_view word) {
    for (std::size_t start = 0; start + word.size() <= text.size(); ++start) {
        if (EqualsIgnoreCase(text.substr(start, word.size()), word)) {
            return true;
        }
    }
    return false;
}

template <typename Char>
std::basic_string<Char> ReplaceAll(View<Char> text, std::string_view from, char to) {
    std::basic_string<Char> result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        bool match = i + from.size() <= text.size();
        for (std::size_t j = 0; match && j < from.size(); ++j) {
            match = text[i + j] == Char(from[j]);
        }
        if (match) {
            result.push_back(Char(to));
            i += from.size();
        } else {
            result.push_back(text[i++]);
        }
    }
    return result;
}

// Cuts at every separator; an empty text gives one empty piece, and empty pieces are kept.
template <typename Char>
std::vector<View<Char>> Split(View<Char> text, Char separator) {
    std::vector<View<Char>> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        if (end == View<Char>::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// Element text is the source's own bytes, a code page's or UTF-8 that is not checked.
void AppendText(std::string& out, std::string_view text, LineBreaks lineBreaks) {
    AppendXmlText(out, text, {XmlTextPlace::Content, lineBreaks, TextBytes::CodePage});
}

// UTF-16 text: its ASCII as code-page text is written, the rest in the code page, and U+FFFE
// and U+FFFF, which XML forbids, as U+FFFD.
void AppendText(std::string& out, std::u16string_view text, LineBreaks lineBreaks) {
    const auto runEnd = [text](std::size_t from, auto inRun) {
        while (from < text.size() && inRun(text[from])) {
            ++from;
        }
        return from;
    };
    std::string ascii;
    for (std::size_t i = 0, end = 0; i < text.size(); i = end) {
        if (text[i] < 0x80) {
            end = runEnd(i, [](char16_t unit) { return unit < 0x80; });
            ascii.assign(text.begin() + static_cast<std::ptrdiff_t>(i),
                         text.begin() + static_cast<std::ptrdiff_t>(end));
            AppendText(out, ascii, lineBreaks);
        } else if (text[i] < 0xFFFE) {
            end = runEnd(i, [](char16_t unit) { return unit >= 0x80 && unit < 0xFFFE; });
            AppendAnsi(out, text.substr(i, end - i));
        } else {
            out.append(kReplacementReference);
            end = i + 1;
        }
    }
}

// A value longer than this is written in steps of about its size, each handed on by the
// spill, so that the record never holds a large value whole.
constexpr std::size_t kTextStep = std::size_t{1} << 20;

// Writes the elements of one contact record. Numbered elements carry no number while
// their counter is 1; the counters run across every card of the source. With a spill, the
// text of a long value is handed on as it is written.
template <typename Char>
class RecordWriter {
  public:
    RecordWriter(std::string& out, const std::function<void(std::string&)>& spill)
        : out_(out), spill_(spill) {}

    void AcceptLine(View<Char> line);

  private:
    void Element(std::string_view name, View<Char> text, LineBreaks lineBreaks,
                 int* counter = nullptr);
    void Text(View<Char> text, LineBreaks lineBreaks);
    void Note(View<Char> fullValue);
    void Name(View<Char> firstValue);
    void Address(View<Char> namePart, View<Char> firstValue);
    void Telephone(View<Char> namePart, View<Char> firstValue);

    std::string& out_;
    const std::function<void(std::string&)>& spill_;
    ElementCounters counters_;
};

template <typename Char>
void RecordWriter<Char>::Element(std::string_view name, View<Char> text, LineBreaks lineBreaks,
                                 int* counter) {
    std::string numbered(name);
    if (counter != nullptr) {
        if (*counter != 1) {
            numbered.append(std::to_string(*counter));
        }
        ++*counter;
    }
    out_.append("\t<").append(numbered).push_back('>');
    Text(text, lineBreaks);
    out_.append("</").append(numbered).append(">\r\n");
}

// A step ends after an ASCII unit, so that no character (a UTF-8 sequence, a surrogate pair)
// is cut: every ASCII unit is written for itself.
template <typename Char>
void RecordWriter<Char>::Text(View<Char> text, LineBreaks lineBreaks) {
    while (spill_ && text.size() > kTextStep) {
        std::size_t end = kTextStep;
        while (end < text.size() &&
               static_cast<std::make_unsigned_t<Char>>(text[end - 1]) >= 0x80) {
            ++end;
        }
        AppendText(out_, text.substr(0, end), lineBreaks);
        spill_(out_);
        text.remove_prefix(end);
    }
    AppendText(out_, text, lineBreaks);
}

// A note's quoted-printable line breaks ("=0D=0A=", found from the front) are written as
// spaces, and the note is trimmed of the spaces at its ends, those breaks included. The parts
// between the breaks are written from the line itself, not from a copy of the note.
template <typename Char>
void RecordWriter<Char>::Note(View<Char> fullValue) {
    static constexpr std::string_view kBreak = "=0D=0A=";
    const auto breakAt = [&fullValue](std::size_t from) {
        for (; from + kBreak.size() <= fullValue.size(); ++from) {
            from = fullValue.find(Char('='), from);
            if (from == View<Char>::npos || from + kBreak.size() > fullValue.size()) {
                break;
            }
            if (std::equal(kBreak.begin(), kBreak.end(), fullValue.begin() + from,
                           [](char mark, Char unit) { return Char(mark) == unit; })) {
                return from;
            }
        }
        return fullValue.size();
    };
    // The note's first and last units that are no space: the parts hold them, a break is one.
    std::size_t first = View<Char>::npos;
    std::size_t last = 0;
    for (std::size_t start = 0; start < fullValue.size();) {
        const std::size_t end = breakAt(start);
        const View<Char> part = fullValue.substr(start, end - start);
        const std::size_t firstInPart = part.find_first_not_of(Char(' '));
        if (firstInPart != View<Char>::npos) {
            first = std::min(first, start + firstInPart);
            last = start + part.find_last_not_of(Char(' ')) + 1;
        }
        start = end + kBreak.size();
    }
    out_.append("\t<NOTE>");
    for (std::size_t start = 0; first != View<Char>::npos && start < last;) {
        const std::size_t end = breakAt(start);
        if (start != 0 && start > first) {
            out_.push_back(' ');
        }
        const std::size_t from = std::max(start, first);
        const std::size_t to = std::min(end, last);
        if (from < to) {
            Text(fullValue.substr(from, to - from), LineBreaks::AsTheyAre);
        }
        start = end + kBreak.size();
    }
    out_.append("</NOTE>\r\n");
}

template <typename Char>
void RecordWriter<Char>::AcceptLine(View<Char> line) {
    const std::size_t colon = line.find(Char(':'));
    if (colon == View<Char>::npos) {
        return;
    }
    const View<Char> namePart = line.substr(0, colon);
    const View<Char> name = Trim(namePart);
    if (name.empty()) {
        return;
    }
    // "Full value" is everything after the first colon; "first value" stops at the second,
    // so "TITLE:Head: Sales" gives the title "Head".
    const View<Char> fullValue = line.substr(colon + 1);
    const View<Char> firstValue = fullValue.substr(0, fullValue.find(Char(':')));

    // Only the bare names match here: "FN;CHARSET=UTF-8:Name" writes nothing.
    static constexpr std::string_view kBareNames[] = {"FN",       "ORG",   "BDAY",
                                                      "NICKNAME", "TITLE", "ROLE"};
    for (const std::string_view bare : kBareNames) {
        if (EqualsIgnoreCase(name, bare)) {
            Element(bare, Trim(firstValue), LineBreaks::WithoutCarriageReturns);
            return;
        }
    }
    const View<Char> key = Trim(name.substr(0, name.find(Char(';'))));
    if (EqualsIgnoreCase(key, "N")) {
        Name(firstValue);
    } else if (EqualsIgnoreCase(key, "EMAIL")) {
        Element("EMAIL", Trim(firstValue), LineBreaks::WithoutCarriageReturns, &counters_.email);
    } else if (EqualsIgnoreCase(key, "URL")) {
        Element("URL", fullValue, LineBreaks::WithoutCarriageReturns, &counters_.url);
    } else if (EqualsIgnoreCase(key, "NOTE")) {
        Note(fullValue);
    } else if (EqualsIgnoreCase(key, "ADR")) {
        Address(namePart, firstValue);
    } else if (EqualsIgnoreCase(key, "TEL")) {
        Telephone(namePart, firstValue);
    }
}

template <typename Char>
void RecordWriter<Char>::Name(View<Char> firstValue) {
    const auto pieces = Split(Trim(firstValue), Char(';'));
    Element("LAST_NAME", Trim(pieces[0]), LineBreaks::WithoutCarriageReturns);
    if (pieces.size() > 1) {
        Element("FIRST_NAME", Trim(pieces[1]), LineBreaks::WithoutCarriageReturns);
    }
}

template <typename Char>
void RecordWriter<Char>::Address(View<Char> namePart, View<Char> firstValue) {
    const bool work = ContainsIgnoreCase(namePart, "WORK");
    // The value is trimmed before it is cut, so the line's CR stays on its last part.
    const auto parts = Split(Trim(firstValue), Char(';'));
    const auto street = [](View<Char> part) {
        return ReplaceAll(View<Char>(ReplaceAll(part, "\\n", ' ')), "=0D", ' ');
    };
    if (parts.size() > 2) {
        if (!parts[1].empty()) {
            Element(AddressFirstLine(work), street(parts[1]), LineBreaks::AsTheyAre);
            Element(AddressSecondLine(work), street(parts[2]), LineBreaks::AsTheyAre);
        } else {
            Element(AddressFirstLine(work), street(parts[2]), LineBreaks::AsTheyAre);
        }
    }
    for (std::size_t i = 3; i < parts.size() && i < 7; ++i) {
        Element(kPlaceElements[i - 3], parts[i], LineBreaks::AsTheyAre);
    }
}

template <typename Char>
void RecordWriter<Char>::Telephone(View<Char> namePart, View<Char> firstValue) {
    const TelephoneElement element = TelephoneElementFor({
        .fax = ContainsIgnoreCase(namePart, "FAX"),
        .cell = ContainsIgnoreCase(namePart, "CELL"),
        .pager = ContainsIgnoreCase(namePart, "PAGER"),
        .work = ContainsIgnoreCase(namePart, "WORK"),
    });
    Element(element.name, firstValue, LineBreaks::WithoutCarriageReturns,
            element.counter != nullptr ? &(counters_.*element.counter) : nullptr);
}

// Lines end at LF only; a CR before it stays in the line, and a file with CR-only line
// ends is one single line. Only lines with a colon can carry a property, so the walk jumps
// from colon to colon: the lines between (a folded base64 photo, quoted-printable
// continuations, blank lines) are passed over in one search.
template <typename Char>
void WalkLines(RecordWriter<Char>& writer, View<Char> text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t colon = text.find(Char(':'), start);
        if (colon == View<Char>::npos) {
            return;
        }
        const std::size_t lineFeedBefore = text.substr(start, colon - start).rfind(Char('\n'));
        const std::size_t lineStart =
            lineFeedBefore == View<Char>::npos ? start : start + lineFeedBefore + 1;
        std::size_t lineEnd = text.find(Char('\n'), colon);
        if (lineEnd == View<Char>::npos) {
            lineEnd = text.size();
        }
        writer.AcceptLine(text.substr(lineStart, lineEnd - lineStart));
        start = lineEnd + 1;
    }
}

template <typename Char>
void AppendElements(std::string& out, View<Char> text) {
    const std::function<void(std::string&)> noSpill;
    RecordWriter<Char> writer(out, noSpill);
    WalkLines(writer, text);
}

// Every piece ends at a line end, so a piece holds whole lines and the walk goes on from
// piece to piece with one writer, its numbering kept.
template <typename Char>
void AppendPieces(std::string& out, PieceReader& reader, View<Char> first,
                  const std::function<void(std::string&)>& spill) {
    RecordWriter<Char> writer(out, spill);
    std::variant<std::string_view, std::u16string_view> piece = first;
    do {
        WalkLines(writer, std::get<View<Char>>(piece));
        if (spill) {
            spill(out);
        }
    } while (reader.Next(piece));
}

}  // namespace

void AppendContactElements(std::string& out, const SourceText& text) {
    std::visit(
        [&out](const auto& content) {
            using Char = typename std::decay_t<decltype(content)>::value_type;
            AppendElements(out, View<Char>(content));
        },
        text);
}

void AppendContactElements(std::string& out, PieceReader& reader,
                           const std::function<void(std::string& out)>& spill) {
    std::variant<std::string_view, std::u16string_view> first;
    if (!reader.Next(first)) {
        return;
    }
    std::visit(
        [&](auto piece) {
            using Char = typename decltype(piece)::value_type;
            AppendPieces(out, reader, View<Char>(piece), spill);
        },
        first);
}

std::string BuildContactElements(const SourceText& text) {
    std::string out;
    AppendContactElements(out, text);
    return out;
}

std::string BuildContactElements(std::string_view ansiText) {
    std::string out;
    AppendElements(out, ansiText);
    return out;
}

std::string BuildContactElements(std::u16string_view utf16Text) {
    std::string out;
    AppendElements(out, utf16Text);
    return out;
}

}  // namespace tolvanex
