#include <algorithm>
#include <bit>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "card_reader.h"
#include "scratch_files.h"
#include "system_calls.h"
#include "temp_folder.h"
#include "test_helpers.h"

namespace tolvanex {
namespace {

using testing::OpenCountingScratchFiles;
using testing::ScopedEnvironment;
using testing::scratchFilesOpened;
using testing::scratchFilesRefused;
using testing::TempFolder;

std::vector<Card> Read(std::string_view bytes, Base64Values base64 = Base64Values::Drop) {
    std::vector<Card> cards;
    ReadCards(bytes, base64, [&cards](Card&& card) { cards.push_back(std::move(card)); });
    return cards;
}

std::vector<std::string> Names(const Card& card) {
    std::vector<std::string> names;
    for (const Property& property : card.properties) {
        names.push_back(property.name);
    }
    return names;
}

// Every field of every property of the card, one line per property.
std::vector<std::string> Describe(const Card& card) {
    std::vector<std::string> lines;
    for (const Property& property : card.properties) {
        std::string line = property.group + "|" + property.name + "|";
        for (const Parameter& parameter : property.parameters) {
            line += parameter.name + "=";
            for (const std::string& value : parameter.values) {
                line += value + ",";
            }
            line += ";";
        }
        line += "|" + property.value + (property.base64 ? "|base64" : "|text");
        lines.push_back(line);
    }
    return lines;
}

// The reading keeps the storage of a card that its receiver leaves in place for the cards
// that follow, in the same file and in the next one read with the same room: none of their
// contents may carry over, not even into a base64 value that is dropped.
TEST(CardReader, CardsLeftInPlaceCarryNothingIntoLaterCards) {
    std::vector<std::vector<std::string>> cards;
    CardReadingRoom room;
    const auto read = [&cards, &room](std::string_view bytes) {
        ReadCards(
            bytes, Base64Values::Drop, [&cards](Card&& card) { cards.push_back(Describe(card)); },
            {}, &room);
    };
    read(
        "BEGIN:VCARD\r\n"
        "item1.TEL;TYPE=WORK,VOICE;X-LONGER-THAN-A-SHORT-TEXT=a value longer than that:"
        "+1 555 0100, a number with a tail longer than a short text\r\n"
        "PHOTO;ENCODING=b:AAAA\r\n"
        " BBBB\r\n"
        "END:VCARD\r\n"
        "BEGIN:VCARD\r\nN;CHARSET=UTF-8:Doe;Jane\r\nEND:VCARD\r\n");
    room.Reset();
    read("BEGIN:VCARD\r\nPHOTO;ENCODING=b:CCCC\r\nFN:X\r\nNOTE:\r\nEND:VCARD\r\n");
    ASSERT_EQ(cards.size(), 3U);
    EXPECT_EQ(cards[0], (std::vector<std::string>{
                            "item1|TEL|TYPE=WORK,VOICE,;X-LONGER-THAN-A-SHORT-TEXT=a value longer "
                            "than that,;|+1 555 0100, a number with a tail longer than a short "
                            "text|text",
                            "|PHOTO|ENCODING=b,;||base64"}));
    EXPECT_EQ(cards[1], (std::vector<std::string>{"|N|CHARSET=UTF-8,;|Doe;Jane|text"}));
    EXPECT_EQ(cards[2], (std::vector<std::string>{"|PHOTO|ENCODING=b,;||base64", "|FN||X|text",
                                                  "|NOTE|||text"}));
}

TEST(CardReader, NestedCardFollowsItsParentAndKnowsWhereItStood) {
    const std::vector<Card> cards = Read(
        "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Outer\r\nAGENT:\r\nBEGIN:VCARD\r\nFN:Agent\r\n"
        "BEGIN:VCARD\r\nFN:Deeper\r\nEND:VCARD\r\nEND:VCARD\r\nTEL:1\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nFN:Next\r\nEND:VCARD\r\n");
    ASSERT_EQ(cards.size(), 4U);
    EXPECT_EQ(Names(cards[0]), (std::vector<std::string>{"VERSION", "FN", "AGENT", "TEL"}));
    EXPECT_EQ(cards[0].parent, -1);
    EXPECT_EQ(Names(cards[1]), (std::vector<std::string>{"FN"}));
    EXPECT_EQ(cards[1].parent, 0);
    EXPECT_EQ(cards[1].parentPropertyCount, 3U);
    EXPECT_EQ(cards[2].parent, 1);
    EXPECT_EQ(cards[2].parentPropertyCount, 1U);
    EXPECT_EQ(cards[3].parent, -1);
    EXPECT_EQ(cards[3].properties.at(0).value, "Next");
}

// A card that the file never closes and that holds no property is no card: a file of BEGIN
// lines alone holds none. A card closed empty, and one never closed with a property, are.
TEST(CardReader, ACardNeverClosedWithoutPropertiesIsNone) {
    std::string begins;
    for (int i = 0; i < 1000; ++i) {
        begins += "BEGIN:VCARD\r\n";
    }
    EXPECT_TRUE(Read(begins).empty());
    const std::vector<Card> cards =
        Read("BEGIN:VCARD\r\nEND:VCARD\r\nBEGIN:VCARD\r\nBEGIN:VCARD\r\nFN:a\r\n");
    ASSERT_EQ(cards.size(), 2U);
    EXPECT_TRUE(cards[0].properties.empty());
    EXPECT_EQ(Describe(cards[1]), (std::vector<std::string>{"|FN||a|text"}));
}

// Each card of the bytes described whole, where it stood included, as a reading that cannot
// make a scratch file gives them and as one that can; expects the same cards both ways, one
// scratch file made in the temporary folder and nothing left there. Gives the cards.
std::vector<std::vector<std::string>> ReadHeldAndThroughAScratchFile(std::string_view bytes) {
    TempFolder folder;
    const ScopedEnvironment temporary("TMPDIR", folder.Path());
    sys::ScopedCalls restore;
    sys::Current().open = OpenCountingScratchFiles;
    const auto read = [bytes] {
        std::vector<std::vector<std::string>> cards;
        ReadCards(bytes, Base64Values::Keep, [&cards](Card&& card) {
            std::vector<std::string> lines = Describe(card);
            lines.push_back(std::to_string(card.parent) + "@" +
                            std::to_string(card.parentPropertyCount));
            cards.push_back(std::move(lines));
        });
        return cards;
    };
    scratchFilesRefused = true;
    const std::vector<std::vector<std::string>> held = read();
    scratchFilesRefused = false;
    scratchFilesOpened = 0;
    const std::vector<std::vector<std::string>> scratched = read();
    EXPECT_EQ(scratchFilesOpened, 1);
    EXPECT_TRUE(scratched == held);
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    return scratched;
}

// Cards nested in one another thousands deep: the cards that wait for the one around them
// are parked in a scratch file in the temporary folder rather than held, and come back
// whole, each with its properties from before and after the card nested in it in place, and
// its values of an undeclared character set read by the set that the card declares on a
// later line. The cards are those of a reading that cannot park them.
TEST(CardReader, DeeplyNestedCardsWaitInAScratchFileAndComeBackWhole) {
    constexpr int kDepth = 3000;
    std::string bytes;
    for (int i = 0; i < kDepth; ++i) {
        bytes += "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Agent" + std::to_string(i) +
                 "\r\nNOTE;ENCODING=QUOTED-PRINTABLE:caf=E9 " + std::to_string(i) +
                 "\r\nAGENT:\r\n";
    }
    for (int i = kDepth - 1; i >= 0; --i) {
        bytes +=
            "item" + std::to_string(i) + ".TEL;X-P=a,b:" + std::to_string(i) +
            "\r\nX-A;ENCODING=QUOTED-PRINTABLE:=E9\r\nX-CS;CHARSET=ISO-8859-1:x\r\nEND:VCARD\r\n";
    }
    const std::vector<std::vector<std::string>> parked = ReadHeldAndThroughAScratchFile(bytes);
    ASSERT_EQ(parked.size(), std::size_t{kDepth});
    EXPECT_EQ(parked[2500],
              (std::vector<std::string>{"|VERSION||2.1|text", "|N||Agent2500|text",
                                        "|NOTE|ENCODING=QUOTED-PRINTABLE,;|caf\xC3\xA9 2500|text",
                                        "|AGENT|||text", "item2500|TEL|X-P=a,b,;|2500|text",
                                        "|X-A|ENCODING=QUOTED-PRINTABLE,;|\xC3\xA9|text",
                                        "|X-CS|CHARSET=ISO-8859-1,;|x|text", "2499@4"}));
}

// After a card that is never closed, every card waits for it: past the first thousand,
// they wait whole in a scratch file, and come back in order, each as it was read (its values
// of an undeclared character set read by the set that it declares on a later line), a card
// nested in one of them too. The cards are those of a reading that cannot spool them.
TEST(CardReader, CardsAfterOneNeverClosedWaitInAScratchFileAndComeBackWhole) {
    constexpr int kCards = 3000;
    std::string bytes = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Unclosed\r\n";
    for (int i = 0; i < kCards; ++i) {
        bytes += "BEGIN:VCARD\r\nN:Card" + std::to_string(i) +
                 "\r\nNOTE;ENCODING=QUOTED-PRINTABLE:caf=E9\r\n";
        if (i == 2000) {
            bytes += "AGENT:\r\nBEGIN:VCARD\r\nFN:Agent\r\nEND:VCARD\r\n";
        }
        bytes += "X-CS;CHARSET=ISO-8859-1:x\r\nEND:VCARD\r\n";
    }
    bytes += "TEL:1\r\n";
    const std::vector<std::vector<std::string>> spooled = ReadHeldAndThroughAScratchFile(bytes);
    ASSERT_EQ(spooled.size(), std::size_t{kCards + 2});
    EXPECT_EQ(spooled[0], (std::vector<std::string>{"|VERSION||2.1|text", "|FN||Unclosed|text",
                                                    "|TEL||1|text", "-1@0"}));
    const std::vector<std::string> card2999 = {"|N||Card2999|text",
                                               "|NOTE|ENCODING=QUOTED-PRINTABLE,;|caf\xC3\xA9|text",
                                               "|X-CS|CHARSET=ISO-8859-1,;|x|text", "0@2"};
    EXPECT_EQ(spooled.back(), card2999);
    EXPECT_EQ(spooled[2002], (std::vector<std::string>{"|FN||Agent|text", "2001@3"}));
    EXPECT_EQ(spooled[2003].front(), "|N||Card2001|text");
}

TEST(CardReader, ParametersKeepTheirNamesAndSplitValues) {
    const std::vector<Card> cards = Read(
        "BEGIN:VCARD\r\nitem1.TEL;WORK;type=\"voice,pref\";X-A=1,2;quoted-printable:=41\r\n"
        "END:VCARD\r\n");
    ASSERT_EQ(cards.size(), 1U);
    const Property& tel = cards[0].properties.at(0);
    EXPECT_EQ(tel.group, "item1");
    EXPECT_EQ(tel.name, "TEL");
    EXPECT_EQ(tel.value, "A");
    ASSERT_EQ(tel.parameters.size(), 4U);
    EXPECT_EQ(tel.parameters[0].name, "TYPE");
    EXPECT_EQ(tel.parameters[0].values, std::vector<std::string>{"WORK"});
    EXPECT_EQ(tel.parameters[1].name, "type");
    EXPECT_EQ(tel.parameters[1].values, (std::vector<std::string>{"voice", "pref"}));
    EXPECT_EQ(tel.parameters[2].name, "X-A");
    EXPECT_EQ(tel.parameters[2].values, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(tel.parameters[3].name, "ENCODING");
    EXPECT_EQ(tel.parameters[3].values, std::vector<std::string>{"quoted-printable"});
}

// A quote that is never closed is a stray character: the property is kept, its value after
// the first colon that follows the quote; a closed quote still hides a colon.
TEST(CardReader, AStrayQuoteKeepsItsProperty) {
    const std::vector<Card> cards = Read(
        "BEGIN:VCARD\r\nTEL;X-A=\"unterminated:555\r\nEMAIL;X-Q=a\"b:x@y\r\n"
        "item1\".TEL:777\r\nNOTE;X-B=\"a:b\";X-C=\"c:d\r\n e\r\nEND:VCARD\r\n");
    ASSERT_EQ(cards.size(), 1U);
    EXPECT_EQ(
        Describe(cards[0]),
        (std::vector<std::string>{"|TEL|X-A=unterminated,;|555|text", "|EMAIL|X-Q=ab,;|x@y|text",
                                  "item1\"|TEL||777|text", "|NOTE|X-B=a:b,;X-C=c,;|de|text"}));
}

struct Base64Case {
    const char* name;
    Base64Values base64;
    std::string value;
};

// Names the case when GoogleTest lists the tests or reports a failure.
void PrintTo(const Base64Case& c, std::ostream* out) {
    *out << c.name;
}

class Base64Test : public ::testing::TestWithParam<Base64Case> {};

TEST_P(Base64Test, ValueIsDroppedOrKeptAsWritten) {
    const std::vector<Card> cards = Read(
        "BEGIN:VCARD\r\nPHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\n BBBB\r\n\tCC==\r\nFN:x\r\n"
        "END:VCARD\r\n",
        GetParam().base64);
    ASSERT_EQ(cards.size(), 1U);
    ASSERT_EQ(cards[0].properties.size(), 2U);
    EXPECT_TRUE(cards[0].properties[0].base64);
    EXPECT_EQ(cards[0].properties[0].value, GetParam().value);
    EXPECT_FALSE(cards[0].properties[1].base64);
    EXPECT_EQ(cards[0].properties[1].value, "x");
}

INSTANTIATE_TEST_SUITE_P(Modes, Base64Test,
                         ::testing::Values(Base64Case{"Drop", Base64Values::Drop, ""},
                                           Base64Case{"Keep", Base64Values::Keep, "AAAABBBBCC=="}),
                         [](const ::testing::TestParamInfo<Base64Case>& info) {
                             return info.param.name;
                         });

// The bytes of text in UTF-16, with the byte-order mark.
std::string Utf16(std::u16string_view text, std::endian order) {
    std::string bytes = order == std::endian::little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t unit : text) {
        const auto low = static_cast<char>(unit & 0xFF);
        const auto high = static_cast<char>(unit >> 8);
        bytes += order == std::endian::little ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
}

// The bytes of text in UTF-32, with the byte-order mark.
std::string Utf32(std::u32string_view text, std::endian order) {
    std::string bytes = order == std::endian::little ? std::string("\xFF\xFE\0\0", 4)
                                                     : std::string("\0\0\xFE\xFF", 4);
    for (const char32_t unit : text) {
        std::string unitBytes;
        for (int shift = 0; shift < 32; shift += 8) {
            unitBytes += static_cast<char>(unit >> shift & 0xFF);
        }
        if (order == std::endian::big) {
            std::reverse(unitBytes.begin(), unitBytes.end());
        }
        bytes += unitBytes;
    }
    return bytes;
}

struct LineCase {
    const char* name;
    std::string bytes;
    std::string value;  // of the card's one property, kept when it is base64
};

void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.name;
}

class LineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineTest, ValueIsReadWhole) {
    const std::vector<Card> cards = Read(GetParam().bytes, Base64Values::Keep);
    ASSERT_EQ(cards.size(), 1U);
    ASSERT_EQ(cards[0].properties.size(), 1U);
    EXPECT_EQ(cards[0].properties[0].name, "NOTE");
    EXPECT_EQ(cards[0].properties[0].value, GetParam().value);
}

// Text around, between and at the ends of runs of ASCII, which are decoded several units
// at a time, and folded lines, which are joined as a run.
constexpr std::u16string_view kMixedUtf16 =
    u"BEGIN:VCARD\r\nNOTE:abcdefgh\u00E9ijk\U0001F600lmnopqr\xD800stuv\u4E2Dw\r\n"
    u" xyz01234567\r\n\t89\r\n \r\n \u00E9\r\nEND:VCARD\r\n";
constexpr std::u32string_view kMixedUtf32 =
    U"BEGIN:VCARD\r\nNOTE:abcdefgh\u00E9ijk\U0001F600lmnopqr\xD800stuv\u4E2Dw\r\n"
    U" xyz01234567\r\n\t89\r\n \r\n \u00E9\r\nEND:VCARD\r\n";
const std::string kMixedValue =
    "abcdefgh\xC3\xA9ijk\xF0\x9F\x98\x80lmnopqr\xEF\xBF\xBDstuv\xE4\xB8\xADwxyz0123456789"
    "\xC3\xA9";

INSTANTIATE_TEST_SUITE_P(
    Files, LineTest,
    ::testing::Values(
        LineCase{"Utf16Le", Utf16(kMixedUtf16, std::endian::little), kMixedValue},
        LineCase{"Utf16Be", Utf16(kMixedUtf16, std::endian::big), kMixedValue},
        LineCase{"Utf32Le", Utf32(kMixedUtf32, std::endian::little), kMixedValue},
        LineCase{"Utf32Be", Utf32(kMixedUtf32, std::endian::big), kMixedValue},
        LineCase{"Utf16FoldedBase64",
                 Utf16(u"BEGIN:VCARD\nNOTE;ENCODING=b:AAAAAAAAAAA\n BBBBBBBBB\n CC=\nEND:VCARD",
                       std::endian::little),
                 "AAAAAAAAAAABBBBBBBBBCC="},
        LineCase{"LineFeeds", "BEGIN:VCARD\nNOTE:ab\n cd\n\tef\nEND:VCARD\n", "abcdef"},
        LineCase{"FoldedBase64",
                 "BEGIN:VCARD\r\nNOTE;ENCODING=b:AAAA\r\n BBBB\r\n\tCC==\rEND:VCARD",
                 "AAAABBBBCC=="},
        LineCase{"FoldedAtEndOfFile", "BEGIN:VCARD\r\nNOTE:ab\r\n cd\r\n ef", "abcdef"},
        LineCase{"FoldedBeforeColon", "BEGIN:VCARD\r\nNO\r\n TE:ab\r\n cd\r\nEND:VCARD\r\n",
                 "abcd"},
        LineCase{"QuotedPrintableThenFolded",
                 "BEGIN:VCARD\r\nNOTE;ENCODING=QUOTED-PRINTABLE:a=\r\nb\r\n c=3D\r\nEND:VCARD\r\n",
                 "abc="},
        // A soft break joins the line after it whatever that line holds (RFC 2045), an
        // indented BEGIN or END line too.
        LineCase{"SoftBreakBeforeIndentedEnd",
                 "BEGIN:VCARD\r\nNOTE;QUOTED-PRINTABLE:a=\r\n END:VCARD\r\nEND:VCARD\r\n",
                 "a END:VCARD"},
        LineCase{"SoftBreakBeforeIndentedBegin",
                 "BEGIN:VCARD\r\nNOTE;QUOTED-PRINTABLE:a=\r\n\tBEGIN:VCARD\r\nEND:VCARD\r\n",
                 "a\tBEGIN:VCARD"},
        // A stray "=" before the card's own END line leaves the card to end there.
        LineCase{"SoftBreakBeforeEnd",
                 "BEGIN:VCARD\r\nNOTE;QUOTED-PRINTABLE:a=\r\nEND:VCARD\r\nFN:outside\r\n", "a="}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST(CardReader, ValueIsDecodedButNeitherSplitNorUnescaped) {
    const std::vector<Card> cards =
        Read("BEGIN:VCARD\r\nN;ENCODING=QUOTED-PRINTABLE:a\\;b=3Bc\\,=5C\r\nEND:VCARD\r\n");
    ASSERT_EQ(cards.size(), 1U);
    EXPECT_EQ(cards[0].properties.at(0).value, "a\\;b;c\\,\\");
}

// A value without a CHARSET of its own is UTF-8 when its bytes are; otherwise it is read in
// the first set other than UTF-8 that its card names on any line, and as the file's text
// when the card names none. Each card holds the same UTF-8 bytes in ORG and the same other
// bytes in NOTE; the Windows-1252 files are so because of NOTE.
struct CardCharsetCase {
    const char* name;
    std::string lines;  // between the card's BEGIN and END lines
    std::string org;
    std::string note;
};

void PrintTo(const CardCharsetCase& c, std::ostream* out) {
    *out << c.name;
}

class CardCharsets : public ::testing::TestWithParam<CardCharsetCase> {};

TEST_P(CardCharsets, ReadEveryValueByOneRule) {
    const std::vector<Card> cards = Read("BEGIN:VCARD\r\n" + GetParam().lines + "END:VCARD\r\n");
    ASSERT_EQ(cards.size(), 1U);
    std::string org;
    std::string note;
    for (const Property& property : cards[0].properties) {
        if (property.name == "ORG") {
            org = property.value;
        } else if (property.name == "NOTE") {
            note = property.value;
        }
    }
    EXPECT_EQ(org, GetParam().org);
    EXPECT_EQ(note, GetParam().note);
}

const std::string kPlainValues = "ORG:Caf\xC3\xA9\r\nNOTE:Caf\xE9\r\n";
const std::string kQuotedValues =
    "ORG;ENCODING=QUOTED-PRINTABLE:Caf=C3=A9\r\nNOTE;ENCODING=QUOTED-PRINTABLE:Caf=E9\r\n";
const std::string kCafe = "Caf\xC3\xA9";
const std::string kCafIota = "Caf\xCE\xB9";  // 0xE9 in Windows-1253

INSTANTIATE_TEST_SUITE_P(
    Cases, CardCharsets,
    ::testing::Values(
        CardCharsetCase{"NamesNone", kPlainValues, kCafe, kCafe},
        CardCharsetCase{"NamesUtf8", "N;CHARSET=UTF-8:x\r\n" + kPlainValues, kCafe, kCafe},
        CardCharsetCase{"NamesWindows1253", "N;CHARSET=Windows-1253:x\r\n" + kPlainValues, kCafe,
                        kCafIota},
        CardCharsetCase{"NamesWindows1253AfterTheValues",
                        kPlainValues + "N;CHARSET=Windows-1253:x\r\n", kCafe, kCafIota},
        CardCharsetCase{"NamesUtf8ThenWindows1253",
                        "N;CHARSET=UTF-8:x\r\nFN;CHARSET=Windows-1253:x\r\n" + kPlainValues, kCafe,
                        kCafIota},
        CardCharsetCase{"NamesWindows1253ThenKoi8R",
                        "N;CHARSET=Windows-1253:x\r\nFN;CHARSET=KOI8-R:x\r\n" + kPlainValues, kCafe,
                        kCafIota},
        CardCharsetCase{"Utf8FileNamesNone", kQuotedValues, kCafe, "Caf\xEF\xBF\xBD"},
        CardCharsetCase{"Utf8FileNamesUtf8", "N;CHARSET=UTF-8:x\r\n" + kQuotedValues, kCafe,
                        "Caf\xEF\xBF\xBD"},
        CardCharsetCase{"Utf8FileNamesWindows1253", "N;CHARSET=Windows-1253:x\r\n" + kQuotedValues,
                        kCafe, kCafIota}),
    [](const ::testing::TestParamInfo<CardCharsetCase>& info) { return info.param.name; });

// The text in UTF-16LE with its byte-order mark; the text is ASCII.
std::string Utf16Le(std::string_view ascii) {
    std::string bytes = "\xFF\xFE";
    for (const char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

struct LineEndCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> properties;  // of every card, in order, as Describe gives them
};

void PrintTo(const LineEndCase& lineEndCase, std::ostream* out) {
    *out << lineEndCase.name;
}

class LineEnds : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(LineEnds, AreReadAsExportsMeanThem) {
    std::vector<std::string> properties;
    for (const Card& card : Read(GetParam().bytes)) {
        for (const std::string& line : Describe(card)) {
            properties.push_back(line);
        }
    }
    EXPECT_EQ(properties, GetParam().properties);
}

// Phones end lines with CR CR LF: a run of CRs before an LF is one line end, which folds and
// soft breaks join over; a CR that no LF follows ends a line of its own. An indented BEGIN
// line starts a card, even right after an END line.
const std::string kPhoneCard =
    "BEGIN:VCARD\r\r\nNOTE:a\r\r\n "
    "b\r\r\nFN;ENCODING=QUOTED-PRINTABLE:c=\r\r\nd\r\r\nEND:VCARD\r\r\n";
const std::vector<std::string> kPhoneCardProperties = {"|NOTE||ab|text",
                                                       "|FN|ENCODING=QUOTED-PRINTABLE,;|cd|text"};

INSTANTIATE_TEST_SUITE_P(
    Cases, LineEnds,
    ::testing::Values(
        LineEndCase{"CrCrLf", kPhoneCard, kPhoneCardProperties},
        LineEndCase{"CrCrLfInUtf16", Utf16Le(kPhoneCard), kPhoneCardProperties},
        LineEndCase{"LoneCarriageReturns",
                    "BEGIN:VCARD\rNOTE:a\r b\r\r\rFN:c\r\r\nEND:VCARD\r",
                    {"|NOTE||ab|text", "|FN||c|text"}},
        LineEndCase{"IndentedBegin",
                    "  BEGIN:VCARD\r\nFN:a\r\nEND:VCARD\r\n\tBEGIN:VCARD\r\nFN:b\r\nEND:VCARD\r\n",
                    {"|FN||a|text", "|FN||b|text"}}),
    [](const ::testing::TestParamInfo<LineEndCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tolvanex
