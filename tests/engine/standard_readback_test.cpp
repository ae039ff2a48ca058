/*
 * Checks that documents built from standard records are well-formed XML and carry the intended
 * values, by parsing them back with expat. ParseDocument reduces a document to its contact count
 * and, for each element nested in a contact, its name and text. The value cases feed single NOTE
 * values holding markup, line breaks, control bytes and ill-formed UTF-8. One test checks values
 * decoded from vCard syntax. The bad-input cases feed malformed or huge files that must still
 * yield a parsable document with the expected card count.
 */
#include <expat.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "test_helpers.h"

#include "card_reader.h"
#include "standard_record.h"

namespace tolvanex {
namespace {

using testing::Repeated;

// What an XML parser reads from a document: the elements inside each contact, with
// their text, or the parser's error.
struct ReadBack {
    // The name and accumulated text of each depth-3 element, in document order.
    std::vector<std::pair<std::string, std::string>> elements;
    // The number of elements opened at depth 2, the direct children of the root.
    int contacts = 0;
    // Empty when the parse succeeded; otherwise expat's message for its error code.
    std::string error;
};

ReadBack ParseDocument(const std::string& document) {
    struct State {
        ReadBack result;
        // Counts open elements: the root is at depth 1, each contact at 2 and its fields at 3;
        // elements deeper than that are ignored.
        int depth = 0;
    } state;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char**) {
            auto& s = *static_cast<State*>(data);
            // The pre-increment makes depth the new element's own level when it is tested.
            if (++s.depth == 2) {
                ++s.result.contacts;
            } else if (s.depth == 3) {
                s.result.elements.emplace_back(name, "");
            }
        },
        [](void* data, const XML_Char*) { --static_cast<State*>(data)->depth; });
    // Expat may hand an element's text over in several calls, so the text is appended rather than
    // assigned. Text at other depths, such as line breaks between fields, is dropped.
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
        auto& s = *static_cast<State*>(data);
        if (s.depth == 3) {
            s.result.elements.back().second.append(text, static_cast<std::size_t>(length));
        }
    });
    // The whole document goes in one call with isFinal set, so an element left unclosed is also
    // reported as an error.
    if (XML_Parse(parser, document.data(), static_cast<int>(document.size()), XML_TRUE) ==
        XML_STATUS_ERROR) {
        state.result.error = XML_ErrorString(XML_GetErrorCode(parser));
    }
    XML_ParserFree(parser);
    return state.result;
}

// When cards is given, it is incremented once for each card the reader yields, so callers can
// compare the reader's count with the parser's.
std::string Document(std::string_view fileBytes, int* cards = nullptr) {
    std::string document(kStandardDocumentStart);
    ReadCards(fileBytes, Base64Values::Drop, [&](Card&& card) {
        AppendStandardRecord(document, card);
        if (cards != nullptr) {
            ++*cards;
        }
    });
    return document.append(kStandardDocumentEnd);
}

struct ValueCase {
    const char* name;
    std::string value;     // decoded, as the reader hands it over
    std::string readBack;  // what a parser reads: line breaks as LF, forbidden as U+FFFD
};

// Names the case when GoogleTest lists the tests or reports a failure.
void PrintTo(const ValueCase& c, std::ostream* out) {
    *out << c.name;
}

class ValueReadBack : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueReadBack, ParserReadsTheValue) {
    Card card;
    // A card with a single NOTE property holding the raw value, so exactly one field element is
    // expected back.
    card.properties.push_back(Property{"", "NOTE", {}, GetParam().value});
    std::string document(kStandardDocumentStart);
    AppendStandardRecord(document, card);
    document.append(kStandardDocumentEnd);
    const ReadBack read = ParseDocument(document);
    // The document is printed on failure, so the offending output can be seen.
    ASSERT_EQ(read.error, "") << document;
    ASSERT_EQ(read.elements.size(), 1U);
    EXPECT_EQ(read.elements[0].first, "NOTE");
    EXPECT_EQ(read.elements[0].second, GetParam().readBack);
}

// In the expected values, CR LF, a lone CR and a lone LF each read back as one LF, so "d\r\n\r\ne"
// gives "d\n\ne". A tab stays, and NUL and the other control bytes listed each become one U+FFFD.
// Markup, including "]]>", reads back as plain text, so the writer must escape it.
INSTANTIATE_TEST_SUITE_P(
    Values, ValueReadBack,
    ::testing::Values(
        ValueCase{"Markup", "<a href=\"x\">&amp;</a> ]]> 'q'", "<a href=\"x\">&amp;</a> ]]> 'q'"},
        ValueCase{"LineBreaks", "a\r\nb\rc\nd\r\n\r\ne", "a\nb\nc\nd\n\ne"},
        ValueCase{"TabStays", "a\tb", "a\tb"},
        ValueCase{"MarkupAfterLongPlainRuns", "abcdefgh<ijklmnop&qrstuvwx\x01yz0123456>\r\n",
                  "abcdefgh<ijklmnop&qrstuvwx\xEF\xBF\xBDyz0123456>\n"},
        ValueCase{"ControlCharacters", std::string("a\0b\x01\x1B\x1F", 6),
                  "a\xEF\xBF\xBD"
                  "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        ValueCase{"NonCharacters", "\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xB7\x90",
                  "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xB7\x90"},
        ValueCase{"IllFormedUtf8", "a\xC3(\xED\xA0\x80",
                  "a\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        ValueCase{"OtherScripts", "\xCE\x93\xE7\x8E\x8B\xF0\x9F\x98\x80\xC2\x85\x7F",
                  "\xCE\x93\xE7\x8E\x8B\xF0\x9F\x98\x80\xC2\x85\x7F"}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

// The quoted-printable =0D=0A in FN decodes to CR LF and reads back as LF. The escaped semicolon
// in N stays inside the last name instead of starting the first name. The ampersand and <b> come
// back as text.
TEST(StandardReadBack, DecodedFileValuesComeBackUnchanged) {
    const ReadBack read = ParseDocument(Document(
        "BEGIN:VCARD\r\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen & Co=0D=0A<b>\r\n"
        "N:M\xC3\xBCller\\;Sohn;Ann\r\nEND:VCARD\r\n"));
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.elements,
              (std::vector<std::pair<std::string, std::string>>{{"FN", "J\xC3\xBCrgen & Co\n<b>"},
                                                                {"LAST_NAME", "M\xC3\xBCller;Sohn"},
                                                                {"FIRST_NAME", "Ann"}}));
}

struct BadInput {
    const char* name;
    std::string bytes;
    // The number of cards the reader must yield, and also the number of contact elements the
    // parser must find.
    int cards;
};

// Names the case when GoogleTest lists the tests or reports a failure.
void PrintTo(const BadInput& c, std::ostream* out) {
    *out << c.name;
}

class BadInputTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputTest, GivesAWellFormedDocument) {
    int cards = 0;
    const ReadBack read = ParseDocument(Document(GetParam().bytes, &cards));
    // Together the checks require a parsable document in which every yielded card became exactly
    // one contact element.
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(cards, GetParam().cards);
    EXPECT_EQ(read.contacts, GetParam().cards);
}

// The counts show that a card without END still counts: 2000 BEGINs give 2000 cards, and ENDs
// before the first BEGIN give none. A NUL right after BEGIN:VCARD keeps that line from opening a
// card.
INSTANTIATE_TEST_SUITE_P(
    Inputs, BadInputTest,
    ::testing::Values(
        BadInput{"Empty", "", 0}, BadInput{"MarkOnly", "\xEF\xBB\xBF", 0},
        BadInput{"Utf16MarkAndOddByte", "\xFF\xFE\x41", 0},
        BadInput{"NulBytes", std::string("BEGIN:VCARD\0\r\nFN:\0\0\r\nEND:VCARD", 31), 0},
        BadInput{"BinaryInCard", "BEGIN:VCARD\r\nFN:\x01\x02\xFF\xFE\x80\r\nNOTE:\x1B[0m\r\n", 1},
        BadInput{"OnlyLineBreaks", "\r\n\r\r\n\n\n", 0},
        BadInput{"UnbalancedQuotes", "BEGIN:VCARD\r\nFN;X=\"a:b\r\nN:\"\"\":\r\nEND:VCARD\r\n", 1},
        BadInput{"SoftBreakAtEnd", "BEGIN:VCARD\r\nNOTE;QUOTED-PRINTABLE:=\r\n=", 1},
        BadInput{"DeepNesting", Repeated("BEGIN:VCARD\r\nFN:x\r\n", 2000), 2000},
        BadInput{"ManyEnds", Repeated("END:VCARD\r\n", 100) + "BEGIN:VCARD\r\nFN:x\r\n", 1},
        BadInput{"LongLine", "BEGIN:VCARD\r\nNOTE:" + std::string(1 << 20, '&') + "\r\n", 1},
        BadInput{"ManyFoldsBeforeAnyColon",
                 "BEGIN:VCARD\r\nNOTE" + Repeated("\r\n \"x", 200000) + "\r\nFN:x\r\n", 1},
        BadInput{"FoldsOnly", "BEGIN:VCARD\r\nFN:x\r\n \r\n\t\r\n :\r\n", 1}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return info.param.name; });

}  // namespace
}  // namespace tolvanex
