#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "xml_tree.h"

namespace tolvanex {
namespace {

// What write puts into an XmlOut, handed on to a string.
template <typename Write>
std::string Written(Write write) {
    XmlOut xml;
    write(xml);
    std::string out;
    xml.MoveTo(out);
    return out;
}

std::string Text(std::string_view text, XmlTextPlace place) {
    const XmlTextRules& rules = place == XmlTextPlace::Attribute ? kXCardAttribute : kXCardText;
    return Written([&](XmlOut& xml) { AppendXmlText(xml, text, rules); });
}

std::string LeafParent(const XmlTag& tag, const std::vector<std::string>& texts) {
    return Written([&](XmlOut& xml) {
        AppendXmlLeafParent(xml, 1, tag, texts.size(), [&](XmlOut& to, std::size_t i) {
            AppendXmlLeaf(to, "text", texts[i]);
        });
    });
}

// Pieces of every length from none to past the buffer's first room, each copied whole into
// its place, also where the buffer grows; a cut drops what followed it, and MoveTo appends
// to what the string holds and starts the XmlOut again from nothing.
TEST(XmlOut, TakesPiecesOfEveryLengthAndHandsThemOn) {
    std::string alphabet;
    for (int i = 0; i < 5000; ++i) {
        alphabet += static_cast<char>('!' + i % 90);
    }
    XmlOut xml;
    std::string expected;
    for (std::size_t length = 0; length <= 40; ++length) {
        for (std::size_t start = 0; start < 3; ++start) {
            xml.Append(std::string_view(alphabet).substr(start, length));
            expected += alphabet.substr(start, length);
        }
        xml.Append('|');
        expected += '|';
    }
    xml.Append(alphabet);
    expected += alphabet;
    ASSERT_EQ(xml.Size(), expected.size());
    xml.Append("dropped");
    xml.CutTo(expected.size());
    std::string out = "before:";
    xml.MoveTo(out);
    EXPECT_EQ(out, "before:" + expected);
    EXPECT_EQ(xml.Size(), 0u);
    xml.Append("again");
    std::string next;
    xml.MoveTo(next);
    EXPECT_EQ(next, "again");
}

// With a sink, what is written goes to it once a megabyte would be held, and a piece that
// large goes as it is, not copied; Size counts every byte, and a cut after the bytes handed
// on still drops what followed it.
TEST(XmlOut, HandsLargePiecesOnToItsSinkAsTheyAre) {
    const std::string large(XmlOut::kHandedOnFrom, 'p');
    const std::string filler(XmlOut::kHandedOnFrom / 2 + 1, 'f');
    std::string handed;
    std::vector<const char*> starts;
    XmlOut xml;
    xml.HandOnTo([&](std::string_view bytes) {
        handed.append(bytes);
        starts.push_back(bytes.data());
    });
    xml.Append("<a>");
    xml.Append(large);
    xml.Append(filler);
    xml.Append(filler);
    const std::size_t end = xml.Size();
    EXPECT_EQ(end, 3 + large.size() + 2 * filler.size());
    xml.Append("dropped");
    xml.CutTo(end);
    xml.Append("</a>");
    EXPECT_EQ(handed, "<a>" + large + filler);
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[1], large.data());
    std::string rest;
    xml.MoveTo(rest);
    EXPECT_EQ(rest, filler + "</a>");
    EXPECT_EQ(xml.Size(), 0u);
}

// A second XmlOut made with a room while the first has the room's buffer gets one of its
// own; the next one starts from nothing in the buffer the room kept.
TEST(XmlOut, TwoAtOnceWithOneRoomKeepTheirOwnBytes) {
    XmlRoom room;
    const auto written = [](XmlOut& xml) {
        std::string out;
        xml.MoveTo(out);
        return out;
    };
    XmlOut first(room);
    first.Append("outer ");
    {
        XmlOut second(room);
        second.Append("inner");
        EXPECT_EQ(written(second), "inner");
        second.Append("left behind");
    }
    first.Append("end");
    EXPECT_EQ(written(first), "outer end");
    XmlOut next(room);
    EXPECT_EQ(next.Size(), 0u);
    next.Append("next");
    EXPECT_EQ(written(next), "next");
}

TEST(XmlTree, AnElementWithoutChildrenClosesItself) {
    EXPECT_EQ(LeafParent(XmlTag{"a"}, {}), "  <a/>\n");
}

TEST(XmlTree, AnEmptyLeafClosesItself) {
    EXPECT_EQ(Written([](XmlOut& xml) { AppendXmlLeaf(xml, "unknown", ""); }), "<unknown/>");
}

TEST(XmlTree, OneLeafChildStaysOnTheLineOfItsParent) {
    EXPECT_EQ(LeafParent(XmlTag{"fn"}, {"Ann"}), "  <fn><text>Ann</text></fn>\n");
}

TEST(XmlTree, OtherChildrenGoOnLinesOfTheirOwn) {
    EXPECT_EQ(LeafParent(XmlTag{"nickname"}, {"Al", "", "B&B"}),
              "  <nickname>\n"
              "    <text>Al</text>\n"
              "    <text/>\n"
              "    <text>B&amp;B</text>\n"
              "  </nickname>\n");
}

TEST(XmlTree, AttributeValuesKeepQuotesTabsAndLineBreaks) {
    EXPECT_EQ(LeafParent(XmlTag{"group", "name", "a\"b\tc\r\nd<&>"}, {}),
              "  <group name=\"a&quot;b&#9;c&#13;&#10;d&lt;&amp;&gt;\"/>\n");
}

TEST(XmlTree, TextKeepsQuotesAndTabs) {
    EXPECT_EQ(Text("\"a\"\tb", XmlTextPlace::Content), "\"a\"\tb");
}

// A character that is not copied as it is, at every place of a long text: the text is
// scanned sixteen bytes at a time.
struct SpecialCase {
    const char* name;
    std::string_view written;
    std::string_view inText;
    std::string_view inAttribute;
};

void PrintTo(const SpecialCase& c, std::ostream* out) {
    *out << c.name;
}

// A sequence cut short is replaced whole; every byte of one that cannot begin a character
// (overlong, a surrogate) is replaced on its own.
constexpr std::string_view kOneReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kThreeReplacements = "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD";

class XmlTextSpecials : public testing::TestWithParam<SpecialCase> {};

TEST_P(XmlTextSpecials, AreFoundAtEveryPlace) {
    const SpecialCase& special = GetParam();
    for (const XmlTextPlace place : {XmlTextPlace::Content, XmlTextPlace::Attribute}) {
        const bool attribute = place == XmlTextPlace::Attribute;
        for (std::size_t at = 0; at <= 40; ++at) {
            const std::string before(at, 'a');
            const std::string after(40 - at, 'b');
            EXPECT_EQ(
                Text(before + std::string(special.written) + after, place),
                before + std::string(attribute ? special.inAttribute : special.inText) + after)
                << "at " << at << (attribute ? " in an attribute" : " in text");
        }
    }
}

// Text that is plain is written into content as it is; a blank, markup, a control character
// or a byte from 0x80 on at any place, in and around the 16-byte steps, makes it not plain.
TEST(XmlTree, PlainTextIsPrintableAsciiWithoutBlanksOrMarkup) {
    const std::string base64 = "AZaz09+/=\"'!~\x7F";
    EXPECT_TRUE(IsPlainXmlText(""));
    for (std::size_t length = 1; length <= 40; ++length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
            text += base64[i % base64.size()];
        }
        EXPECT_TRUE(IsPlainXmlText(text)) << text;
        EXPECT_EQ(Text(text, XmlTextPlace::Content), text);
        for (const char special : {' ', '\t', '\n', '\r', '&', '<', '>', '\x01', '\x80', '\xFF'}) {
            for (std::size_t at = 0; at < length; ++at) {
                std::string marred = text;
                marred[at] = special;
                EXPECT_FALSE(IsPlainXmlText(marred))
                    << "byte " << static_cast<int>(static_cast<unsigned char>(special)) << " at "
                    << at << " of " << length;
            }
        }
    }
}

// Each line-break rule and each kind of bytes, into a string as into an XmlOut: CR LF, a
// lone CR and a lone LF; a control character, U+FFFE, a cut-short sequence and a code-page
// letter.
TEST(XmlTree, TextFollowsItsRules) {
    const std::string_view breaks = "a\r\nb\rc\nd";
    const std::string_view bytes =
        "a\x01"
        "b\xEF\xBF\xBE"
        "c\xE2\x82"
        "d\xE9";
    struct RulesCase {
        XmlTextRules rules;
        std::string_view text;
        std::string_view written;
    };
    constexpr XmlTextPlace kContent = XmlTextPlace::Content;
    const RulesCase cases[] = {
        {{kContent, LineBreaks::AsTheyAre, TextBytes::CodePage}, breaks, breaks},
        {{kContent, LineBreaks::WithoutCarriageReturns, TextBytes::CodePage}, breaks, "a\nbc\nd"},
        {{kContent, LineBreaks::OneLineFeed, TextBytes::Utf8}, breaks, "a&#10;b&#10;c&#10;d"},
        {{kContent, LineBreaks::References, TextBytes::Utf8}, breaks, "a&#13;&#10;b&#13;c&#10;d"},
        {{kContent, LineBreaks::References, TextBytes::Utf8},
         bytes,
         "a\uFFFD"
         "b\uFFFD"
         "c\uFFFD"
         "d\uFFFD"},
        {{kContent, LineBreaks::AsTheyAre, TextBytes::CodePage},
         bytes,
         "a&#65533;b&#65533;c\xE2\x82"
         "d\xE9"},
    };
    for (const RulesCase& c : cases) {
        std::string out = "before:";
        AppendXmlText(out, c.text, c.rules);
        EXPECT_EQ(out, "before:" + std::string(c.written)) << c.written;
        EXPECT_EQ(Written([&](XmlOut& xml) { AppendXmlText(xml, c.text, c.rules); }), c.written);
    }
}

INSTANTIATE_TEST_SUITE_P(
    XmlTree, XmlTextSpecials,
    testing::Values(
        SpecialCase{"Ampersand", "&", "&amp;", "&amp;"},
        SpecialCase{"LessThan", "<", "&lt;", "&lt;"},
        SpecialCase{"GreaterThan", ">", "&gt;", "&gt;"}, SpecialCase{"Quote", "\"", "\"", "&quot;"},
        SpecialCase{"Tab", "\t", "\t", "&#9;"}, SpecialCase{"LineFeed", "\n", "&#10;", "&#10;"},
        SpecialCase{"Control", "\x01", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        SpecialCase{"Delete", "\x7F", "\x7F", "\x7F"},
        SpecialCase{"TwoByteCharacter", "\xC3\xA9", "\xC3\xA9", "\xC3\xA9"},
        SpecialCase{"IllFormedByte", "\xFF", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        SpecialCase{"CarriageReturn", "\r", "&#13;", "&#13;"},
        SpecialCase{"FourByteCharacter", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80",
                    "\xF0\x9F\x98\x80"},
        SpecialCase{"NonCharacter", "\xEF\xBF\xBF", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        SpecialCase{"CutShortSequence", "\xE2\x82", kOneReplacement, kOneReplacement},
        SpecialCase{"OverlongSequence", "\xE0\x80\x80", kThreeReplacements, kThreeReplacements},
        SpecialCase{"Surrogate", "\xED\xA0\x80", kThreeReplacements, kThreeReplacements}),
    [](const testing::TestParamInfo<SpecialCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tolvanex
