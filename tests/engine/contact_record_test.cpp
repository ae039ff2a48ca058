#include "contact_record.h"

#include <gtest/gtest.h>

namespace tolvanex {
namespace {

std::string Line(const std::string& name, const std::string& text) {
    return "\t<" + name + ">" + text + "</" + name + ">\r\n";
}

TEST(ContactRecord, WorkedExampleGivesEveryElementInSourceOrder) {
    const std::string source =
        "BEGIN:VCARD\r\n"
        "VERSION:2.1\r\n"
        "N:Doe;John;;;\r\n"
        "FN:John Doe\r\n"
        "ORG:Acme Inc.\r\n"
        "TITLE:Engineer\r\n"
        "TEL;WORK;VOICE:555-101\r\n"
        "TEL;HOME;VOICE:555-102\r\n"
        "TEL;WORK;VOICE:555-103\r\n"
        "TEL;CELL:555-104\r\n"
        "TEL;WORK;FAX:555-105\r\n"
        "EMAIL;PREF;INTERNET:first\r\n"
        "EMAIL;INTERNET:second\r\n"
        "ADR;WORK:;;1 Main St;Springfield;IL;12-345;USA\r\n"
        "ADR;HOME:;Apt 4;2 Oak Ave;Shelbyville;IL;67-890;USA\r\n"
        "NOTE:Met at the fair: call back\r\n"
        "END:VCARD\r\n";
    const std::string expected =
        "\t<LAST_NAME>Doe</LAST_NAME>\r\n"
        "\t<FIRST_NAME>John</FIRST_NAME>\r\n"
        "\t<FN>John Doe</FN>\r\n"
        "\t<ORG>Acme Inc.</ORG>\r\n"
        "\t<TITLE>Engineer</TITLE>\r\n"
        "\t<BUS_PHONE>555-101</BUS_PHONE>\r\n"
        "\t<HOME_PHONE>555-102</HOME_PHONE>\r\n"
        "\t<BUS_PHONE2>555-103</BUS_PHONE2>\r\n"
        "\t<MOBILE>555-104</MOBILE>\r\n"
        "\t<HOME_FAX>555-105</HOME_FAX>\r\n"
        "\t<EMAIL>first</EMAIL>\r\n"
        "\t<EMAIL2>second</EMAIL2>\r\n"
        "\t<BUS_ADR1>1 Main St</BUS_ADR1>\r\n"
        "\t<BUS_CITY>Springfield</BUS_CITY>\r\n"
        "\t<BUS_STATE>IL</BUS_STATE>\r\n"
        "\t<BUS_POSTAL>12-345</BUS_POSTAL>\r\n"
        "\t<BUS_COUNTRY>USA\r</BUS_COUNTRY>\r\n"
        "\t<HOME_ADR1>Apt 4</HOME_ADR1>\r\n"
        "\t<HOME_ADR2>2 Oak Ave</HOME_ADR2>\r\n"
        "\t<BUS_CITY>Shelbyville</BUS_CITY>\r\n"
        "\t<BUS_STATE>IL</BUS_STATE>\r\n"
        "\t<BUS_POSTAL>67-890</BUS_POSTAL>\r\n"
        "\t<BUS_COUNTRY>USA\r</BUS_COUNTRY>\r\n"
        "\t<NOTE>Met at the fair: call back\r</NOTE>\r\n";
    EXPECT_EQ(BuildContactElements(std::string_view(source)), expected);
}

struct LineCase {
    std::string name;
    std::string source;  // one or more lines
    std::string expected;
};

// Names the case when GoogleTest lists the tests or reports a failure.
void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.name;
}

class ContactLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(ContactLines, MapToElements) {
    EXPECT_EQ(BuildContactElements(std::string_view(GetParam().source)), GetParam().expected)
        << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(
    Mapping, ContactLines,
    ::testing::Values(
        // Names match without regard to case or surrounding spaces; groups are not known.
        LineCase{"LowerCaseName", "fn:Ann\n", Line("FN", "Ann")},
        LineCase{"SpacesAroundName", "  Fn  :Ann\n", Line("FN", "Ann")},
        LineCase{"GroupedNameUnknown", "item1.EMAIL:a@b\n", ""},
        LineCase{"ParametersMakeNameUnknown", "FN;CHARSET=UTF-8:Name\n", ""},
        LineCase{"NestedCardLinesUnknown", "X-CUSTOM:1\nBEGIN:VCARD\nVERSION:3.0\nEND:VCARD\n", ""},
        // A trim happens before the CR goes, so a space before the line end survives.
        LineCase{"SpaceBeforeLineEndSurvives", "FN:Ann \r\n", Line("FN", "Ann ")},
        LineCase{"TitleStopsAtSecondColon", "TITLE:Head: Sales\r\n", Line("TITLE", "Head")},
        LineCase{"UrlKeepsItsColons", "URL:http://x.example/a:b\r\n",
                 Line("URL", "http://x.example/a:b")},
        LineCase{"UrlKeepsSpaces", "URL: http://x \r\n", Line("URL", " http://x ")},
        LineCase{"OrgKeepsSemicolons", "ORG:Acme;Sales\n", Line("ORG", "Acme;Sales")},
        LineCase{"BirthdayNicknameRole", "BDAY:1980-01-02\nNICKNAME:Jo\nROLE:Boss\n",
                 Line("BDAY", "1980-01-02") + Line("NICKNAME", "Jo") + Line("ROLE", "Boss")},
        // N from either stage; an empty value gives LAST_NAME alone.
        LineCase{"NameWithParametersFromSecondStage", "N;CHARSET=UTF-8: Doe ; John ;Q;Dr.;\r\n",
                 Line("LAST_NAME", "Doe") + Line("FIRST_NAME", "John")},
        LineCase{"EmptyNameGivesLastNameAlone", "N:\r\n", Line("LAST_NAME", "")},
        LineCase{"NameWithOnePart", "N:Doe\r\n", Line("LAST_NAME", "Doe")},
        // Telephones: fax outranks cell, cell outranks pager and pager outranks work,
        // wherever the words stand; a number with none of them is a home telephone.
        LineCase{"TelephoneTypeWordsRank",
                 "TEL;TYPE=CELL,WORK:1\nTEL;TYPE=WORK,FAX:2\nTEL:3\nTEL;type=pager:4\n",
                 Line("MOBILE", "1") + Line("HOME_FAX", "2") + Line("HOME_PHONE", "3") +
                     Line("PAGER", "4")},
        LineCase{"TelephoneTypeWordsRankInAnyOrder",
                 "TEL;CELL;FAX:1\nTEL;PAGER;CELL:2\nTEL;WORK;PAGER:3\nTEL;HOME;WORK:4\n",
                 Line("HOME_FAX", "1") + Line("MOBILE", "2") + Line("PAGER", "3") +
                     Line("BUS_PHONE", "4")},
        LineCase{"TelephoneKeepsSpaces", "TEL;WORK: 555 1 \r\n", Line("BUS_PHONE", " 555 1 ")},
        LineCase{"HomeTelephonesNumbered", "TEL;HOME:1\nTEL:2\nTEL;X:3\n",
                 Line("HOME_PHONE", "1") + Line("HOME_PHONE2", "2") + Line("HOME_PHONE3", "3")},
        // E-mail numbering is not disturbed by a web address between.
        LineCase{"EmailNumberingSkipsWebAddresses", "EMAIL:a\nURL:u\nEMAIL:b\nURL:v\nEMAIL:c\n",
                 Line("EMAIL", "a") + Line("URL", "u") + Line("EMAIL2", "b") + Line("URL2", "v") +
                     Line("EMAIL3", "c")},
        // Two cards in one file feed one record and one count.
        LineCase{"TwoCardsFeedOneRecord",
                 "BEGIN:VCARD\nEMAIL:a\nEND:VCARD\nBEGIN:VCARD\nEMAIL:b\nEND:VCARD\n",
                 Line("EMAIL", "a") + Line("EMAIL2", "b")},
        // Addresses: street elements, then the four place elements, which home shares.
        LineCase{"WorkStreet", "ADR;WORK:;;1 Main St\r\n", Line("BUS_ADR1", "1 Main St\r")},
        LineCase{"HomeStreetAndPlace", "ADR:;Apt 4;2 Oak\\nAve=0DX;Town\n",
                 Line("HOME_ADR1", "Apt 4") + Line("HOME_ADR2", "2 Oak Ave X") +
                     Line("BUS_CITY", "Town")},
        LineCase{"WorkAddressAllParts", "ADR;type=work:PO;;St;C;S;P;Land;extra\n",
                 Line("BUS_ADR1", "St") + Line("BUS_CITY", "C") + Line("BUS_STATE", "S") +
                     Line("BUS_POSTAL", "P") + Line("BUS_COUNTRY", "Land")},
        LineCase{"AddressWithoutStreet", "ADR:;only\n", ""},
        LineCase{"AddressPlaceKeepsSpacesAndEscapes", "ADR:;;St; C ;\\n\n",
                 Line("HOME_ADR1", "St") + Line("BUS_CITY", " C ") + Line("BUS_STATE", "\\n")},
        // A quoted-printable soft break inside a note becomes one space; its continuation
        // lines hold no colon and are dropped.
        LineCase{"QuotedPrintableSoftBreak", "NOTE;ENCODING=QUOTED-PRINTABLE:one=0D=0A=\r\ntwo\r\n",
                 Line("NOTE", "one \r")},
        LineCase{"NoteTrimmed", "NOTE:  spaced  \n", Line("NOTE", "spaced")},
        // Skipped lines: no colon, a folded continuation, a colon first, empty lines.
        LineCase{"SkippedLines", "FN Ann\n :FN:x\n\n\r\n FN:Folded\n", Line("FN", "Folded")},
        // CR-only line ends make one line, whose first value stops at the next colon.
        LineCase{"CarriageReturnOnlyLineEnds", "FN:Ann\rORG:Acme\r", Line("FN", "AnnORG")},
        // Text is escaped; nothing else of it changes.
        LineCase{"TextEscaped", "ORG:AT&T <R&D> \"q\" 'a'\n",
                 Line("ORG", "AT&amp;T &lt;R&amp;D&gt; \"q\" 'a'")},
        // Bytes pass through unchanged, but for the controls that XML forbids.
        LineCase{"BytesPassThroughButForbiddenControls",
                 std::string("FN:J\xC3\xBCrgen \xE9\x00\xFF\n", 15),
                 Line("FN", "J\xC3\xBCrgen \xE9&#65533;\xFF")}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST(ContactRecord, CharactersThatXmlForbidsAreWrittenAsTheReplacementCharacter) {
    struct Case {
        const char* name;
        SourceText source;
        std::string elements;
    };
    const Case cases[] = {
        {"code page controls", SourceText{std::string("FN:a\x01\x1F\x00\x7F\t\x81z\r\n", 14)},
         Line("FN", "a&#65533;&#65533;&#65533;\x7F\t\x81z")},
        {"code page note keeps its CR", SourceText{std::string("NOTE:x\x02\x0B\r\n")},
         Line("NOTE", "x&#65533;&#65533;\r")},
        // U+FFFE and U+FFFF as UTF-8; U+FFFD and U+FFFC stay as they are, and so does a cut
        // sequence.
        {"utf8 non-characters",
         SourceText{std::string("FN:a\xEF\xBF\xBE\xEF\xBF\xBF"
                                "b\xEF\xBF\xBD\xEF\xBF\xBC\xEF\xBF\n")},
         Line("FN", "a&#65533;&#65533;b\xEF\xBF\xBD\xEF\xBF\xBC\xEF\xBF")},
        {"utf16 controls and non-characters",
         SourceText{std::u16string(u"FN:a\uFFFEb\uFFFF\u0001\u001F\t\uFFFD\r\n")},
         Line("FN", "a&#65533;b&#65533;&#65533;&#65533;\t&#65533;")},
        {"utf16 nul", SourceText{std::u16string(u"ORG:<\0>\n", 8)},
         Line("ORG", "&lt;&#65533;&gt;")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildContactElements(c.source), c.elements) << c.name;
    }
}

TEST(ContactRecord, Utf16TextIsWrittenInTheCodePage) {
    const std::u16string source =
        u"\uFEFFFN:first line carries the mark\r\n"
        u"FN:Zo\u00EB \u0391\u03B8\u03AE\u03BD\u03B1 & \U0001F600\r\n"
        u"N:\u5F20;\u4F1F\r\n";
    EXPECT_EQ(BuildContactElements(std::u16string_view(source)),
              Line("FN", "Zo\xEB &#913;&#952;&#942;&#957;&#945; &amp; &#128512;") +
                  Line("LAST_NAME", "&#24352;") + Line("FIRST_NAME", "&#20255;"));
}

TEST(ContactRecord, EmptyAndMarkerTextsGiveNoElements) {
    EXPECT_EQ(BuildContactElements(SourceText{std::string()}), "");
    EXPECT_EQ(BuildContactElements(SourceText{std::string(kEmptyFileMarker)}), "");
}

}  // namespace
}  // namespace tolvanex
