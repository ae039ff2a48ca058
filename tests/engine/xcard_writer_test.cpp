/*
 * Tests for AppendXCard, which writes a vCard's properties as xCard XML. Each property list is
 * wrapped in a Card, written out, and compared with the exact text expected, indentation included.
 * The parameterized cases each check one rule of the conversion. The tests after them write
 * several cards through one shared XCardRoom. They check that whatever the room keeps between
 * cards never changes the output, and that groups are still gathered correctly when a card holds
 * thousands of them.
 */
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "xcard_writer.h"

namespace tolvanex {
namespace {

// Builds an ungrouped, non-base64 property, or a grouped one when a group is given; the cases show
// an empty group writes the property with no <group> wrapper.
Property Line(std::string name, std::string value, std::vector<Parameter> parameters = {},
              std::string group = {}) {
    // The braced list follows Property's member order, so the group goes first even though it is
    // the last argument. The final false is the base64 flag, which callers that need it set
    // afterwards.
    return Property{std::move(group), std::move(name), std::move(parameters), std::move(value),
                    false};
}

// Marks the value as base64 text; "InlinePicturesBecomeDataUris" shows such a value is written as
// a data URI with its folding whitespace removed, e.g. "/9j/4AAQ\n  SkZJRg==" becomes
// "/9j/4AAQSkZJRg==".
Property Base64Line(std::string name, std::string value, std::vector<Parameter> parameters = {}) {
    Property property = Line(std::move(name), std::move(value), std::move(parameters));
    // Set after construction because Line always clears the flag.
    property.base64 = true;
    return property;
}

// One parameterized case. The name also becomes the test's name, through the lambda at the end of
// the instantiation, so it must be a valid gtest identifier.
struct WriterCase {
    // Must be distinct across cases, since gtest rejects duplicate parameter names.
    const char* name;
    // Written in order as the one card of the case.
    std::vector<Property> properties;
    // The whole output: the <vcard> element with its two-space indent and trailing newline, and no
    // XML declaration or outer wrapper.
    const char* expected;
};

// Lets gtest report a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const WriterCase& writerCase, std::ostream* out) {
    *out << writerCase.name;
}

// An empty fixture, needed only so TEST_P can receive WriterCase parameters.
class XCardWriter : public ::testing::TestWithParam<WriterCase> {};

// Uses the overload that writes into a std::string without a room; no state is shared between
// cases.
TEST_P(XCardWriter, WritesTheCardAsXCard) {
    // Starts empty, so the comparison covers every byte written.
    std::string out;
    // Card is built by copying the case's property vector, so the parameter itself is left
    // unchanged.
    AppendXCard(out, Card{GetParam().properties});
    EXPECT_EQ(out, GetParam().expected);
}

// Case examples. In "ForbiddenCharactersBecomeReplacements", the control byte 0x01, the
// noncharacter EF BF BE and the lone lead byte C3 each become one U+FFFD, while the three
// surrogate bytes ED A0 80 become three. In "NameWithMissingAndExtraComponents", "a;b;c;d;e;f\;g"
// has more than five components, so the rest are folded into the suffix as "e;f;g". A short
// "Doe;John" gets empty <additional/>, <prefix/> and <suffix/> elements.
INSTANTIATE_TEST_SUITE_P(
    Cases, XCardWriter,
    ::testing::Values(
        WriterCase{"TextIsUnescapedAndEscapedForXml",
                   {Line("FN", "Ann \\, <Bee> & \\;Co\\nNext\r\"\\x")},
                   R"(  <vcard>
    <fn><text>Ann , &lt;Bee&gt; &amp; ;Co&#10;Next&#13;"\x</text></fn>
  </vcard>
)"},
        WriterCase{
            "ForbiddenCharactersBecomeReplacements",
            {Line("NOTE", std::string("a\x01"
                                      "b\xEF\xBF\xBE"
                                      "c\xC3"
                                      "d\xED\xA0\x80"
                                      "e\tf\xC3\xA9"))},
            "  <vcard>\n"
            "    <note><text>a\uFFFDb\uFFFDc\uFFFDd\uFFFD\uFFFD\uFFFDe\tf\u00E9</text></note>\n"
            "  </vcard>\n"},
        WriterCase{"VersionIsNotWritten", {Line("VERSION", "3.0"), Line("FN", "Ann")}, R"(  <vcard>
    <fn><text>Ann</text></fn>
  </vcard>
)"},
        WriterCase{"NameComponentsAndTheirLists",
                   {Line("N", "Perreault;Simon;;;ing. jr,M.Sc.")},
                   R"(  <vcard>
    <n>
      <surname>Perreault</surname>
      <given>Simon</given>
      <additional/>
      <prefix/>
      <suffix>ing. jr</suffix>
      <suffix>M.Sc.</suffix>
    </n>
  </vcard>
)"},
        WriterCase{"NameWithMissingAndExtraComponents",
                   {Line("N", "Doe;John"), Line("N", "a;b;c;d;e;f\\;g"), Line("N", "Doe;John;;;;;"),
                    Line("N", "a;b;c;d;e\\;;")},
                   R"(  <vcard>
    <n>
      <surname>Doe</surname>
      <given>John</given>
      <additional/>
      <prefix/>
      <suffix/>
    </n>
    <n>
      <surname>a</surname>
      <given>b</given>
      <additional>c</additional>
      <prefix>d</prefix>
      <suffix>e;f;g</suffix>
    </n>
    <n>
      <surname>Doe</surname>
      <given>John</given>
      <additional/>
      <prefix/>
      <suffix/>
    </n>
    <n>
      <surname>a</surname>
      <given>b</given>
      <additional>c</additional>
      <prefix>d</prefix>
      <suffix>e;</suffix>
    </n>
  </vcard>
)"},
        WriterCase{"AddressComponents",
                   {Line("ADR", ";;123 Main St\\nFloor 2,Suite 5;Any Town;CA;91921-1234;USA")},
                   R"(  <vcard>
    <adr>
      <pobox/>
      <ext/>
      <street>123 Main St&#10;Floor 2</street>
      <street>Suite 5</street>
      <locality>Any Town</locality>
      <region>CA</region>
      <code>91921-1234</code>
      <country>USA</country>
    </adr>
  </vcard>
)"},
        WriterCase{"GenderWithAndWithoutIdentity",
                   {Line("GENDER", "M"), Line("GENDER", "O;intersex\\;other")},
                   R"(  <vcard>
    <gender><sex>M</sex></gender>
    <gender>
      <sex>O</sex>
      <identity>intersex;other</identity>
    </gender>
  </vcard>
)"},
        WriterCase{"ListValues",
                   {Line("ORG", "ABC\\, Inc.;North American Division;Marketing"),
                    Line("NICKNAME", "Jim,Jimmie"), Line("CATEGORIES", "INTERNET,IETF")},
                   R"(  <vcard>
    <org>
      <text>ABC, Inc.</text>
      <text>North American Division</text>
      <text>Marketing</text>
    </org>
    <nickname>
      <text>Jim</text>
      <text>Jimmie</text>
    </nickname>
    <categories>
      <text>INTERNET</text>
      <text>IETF</text>
    </categories>
  </vcard>
)"},
        WriterCase{"DatesInTheirOwnElements",
                   {Line("BDAY", "19531015"), Line("BDAY", "1953-10-15T23:10:00Z"),
                    Line("ANNIVERSARY", "T1022"), Line("BDAY", "circa 1800"),
                    Line("BDAY", "--1015", {{"VALUE", {"date"}}}),
                    Line("BDAY", "19531015", {{"VALUE", {"text"}}})},
                   R"(  <vcard>
    <bday><date>19531015</date></bday>
    <bday><date-time>19531015T231000Z</date-time></bday>
    <anniversary><time>1022</time></anniversary>
    <bday><text>circa 1800</text></bday>
    <bday><date>--1015</date></bday>
    <bday><text>19531015</text></bday>
  </vcard>
)"},
        WriterCase{
            "TimestampsOffsetsAndPositions",
            {Line("REV", "1995-10-31T22:27:10Z"), Line("REV", "1995-10-31"), Line("TZ", "-05:00"),
             Line("TZ", "America/New_York"), Line("TZ", "Europe/Paris", {{"VALUE", {"uri"}}}),
             Line("GEO", "37.386013;-122.082932"), Line("GEO", "geo:37.386013,-122.082932"),
             Line("GEO", "somewhere")},
            R"(  <vcard>
    <rev><timestamp>19951031T222710Z</timestamp></rev>
    <x-rev><unknown>1995-10-31</unknown></x-rev>
    <tz><utc-offset>-0500</utc-offset></tz>
    <tz><text>America/New_York</text></tz>
    <tz><uri>Europe/Paris</uri></tz>
    <geo><uri>geo:37.386013,-122.082932</uri></geo>
    <geo><uri>geo:37.386013,-122.082932</uri></geo>
    <x-geo><unknown>somewhere</unknown></x-geo>
  </vcard>
)"},
        WriterCase{"UrisAndText",
                   {Line("TEL", "tel:+1-555-555-5555;ext=5555"), Line("TEL", "+1 555 555"),
                    Line("TEL", "+1 555 555", {{"VALUE", {"uri"}}}),
                    Line("URL", "http\\://example.com/a\\,b"), Line("UID", "urn:uuid:f81d4fae"),
                    Line("UID", "f81d4fae"), Line("LANG", "fr-CA"), Line("KIND", "individual")},
                   R"(  <vcard>
    <tel><uri>tel:+1-555-555-5555;ext=5555</uri></tel>
    <tel><text>+1 555 555</text></tel>
    <tel><uri>+1%20555%20555</uri></tel>
    <url><uri>http://example.com/a,b</uri></url>
    <uid><uri>urn:uuid:f81d4fae</uri></uid>
    <uid><text>f81d4fae</text></uid>
    <lang><language-tag>fr-ca</language-tag></lang>
    <kind><text>individual</text></kind>
  </vcard>
)"},
        WriterCase{"TypeWordsLowerCaseAndXType",
                   {Line("TEL", "1", {{"TYPE", {"WORK", "VOICE", "MSG"}}}),
                    Line("EMAIL", "a@b.c", {{"TYPE", {"INTERNET"}}, {"TYPE", {"HOME", "home"}}}),
                    Line("ADR", ";;;;;;", {{"TYPE", {"postal", "X-WORKISH"}}}),
                    Line("N", "A;B;;;", {{"TYPE", {"WORK"}}})},
                   R"(  <vcard>
    <tel>
      <parameters>
        <type>
          <text>work</text>
          <text>voice</text>
        </type>
        <x-type><unknown>msg</unknown></x-type>
      </parameters>
      <text>1</text>
    </tel>
    <email>
      <parameters>
        <type><text>home</text></type>
        <x-type><unknown>internet</unknown></x-type>
      </parameters>
      <text>a@b.c</text>
    </email>
    <adr>
      <parameters>
        <x-type>
          <unknown>postal</unknown>
          <unknown>x-workish</unknown>
        </x-type>
      </parameters>
      <pobox/>
      <ext/>
      <street/>
      <locality/>
      <region/>
      <code/>
      <country/>
    </adr>
    <n>
      <parameters>
        <x-type><unknown>work</unknown></x-type>
      </parameters>
      <surname>A</surname>
      <given>B</given>
      <additional/>
      <prefix/>
      <suffix/>
    </n>
  </vcard>
)"},
        WriterCase{"PrefTypeAndPrefParameter",
                   {Line("TEL", "1", {{"TYPE", {"CELL", "PREF"}}}),
                    Line("EMAIL", "a@b.c", {{"PREF", {"3"}}}),
                    Line("EMAIL", "d@e.f", {{"PREF", {"first"}}})},
                   R"(  <vcard>
    <tel>
      <parameters>
        <pref><integer>1</integer></pref>
        <type><text>cell</text></type>
      </parameters>
      <text>1</text>
    </tel>
    <email>
      <parameters>
        <pref><integer>3</integer></pref>
      </parameters>
      <text>a@b.c</text>
    </email>
    <email>
      <parameters>
        <x-pref><unknown>first</unknown></x-pref>
      </parameters>
      <text>d@e.f</text>
    </email>
  </vcard>
)"},
        WriterCase{"ParametersInSchemaOrder",
                   {Line("ADR", ";;Main St;;;;",
                         {{"X-CUSTOM", {"a", "b"}},
                          {"LABEL", {"Main St\nTown"}},
                          {"TYPE", {"home"}},
                          {"GEO", {"geo:1,2"}},
                          {"ALTID", {"1"}},
                          {"LANGUAGE", {"en"}},
                          {"PID", {"1.1", "2"}},
                          {"TZ", {"+0100"}},
                          {"CHARSET", {"UTF-8"}},
                          {"ENCODING", {"QUOTED-PRINTABLE"}}}),
                    Line("N", "A;B;;;", {{"SORT-AS", {"A", "B"}}, {"LANGUAGE", {"en"}}})},
                   R"(  <vcard>
    <adr>
      <parameters>
        <language><language-tag>en</language-tag></language>
        <altid><text>1</text></altid>
        <pid>
          <text>1.1</text>
          <text>2</text>
        </pid>
        <type><text>home</text></type>
        <geo><uri>geo:1,2</uri></geo>
        <tz><text>+0100</text></tz>
        <label><text>Main St&#10;Town</text></label>
        <x-custom>
          <unknown>a</unknown>
          <unknown>b</unknown>
        </x-custom>
      </parameters>
      <pobox/>
      <ext/>
      <street>Main St</street>
      <locality/>
      <region/>
      <code/>
      <country/>
    </adr>
    <n>
      <parameters>
        <language><language-tag>en</language-tag></language>
        <sort-as>
          <text>A</text>
          <text>B</text>
        </sort-as>
      </parameters>
      <surname>A</surname>
      <given>B</given>
      <additional/>
      <prefix/>
      <suffix/>
    </n>
  </vcard>
)"},
        WriterCase{
            "GroupsWrapTheirPropertiesInPlaceOfTheFirst",
            {Line("FN", "Ann"), Line("TEL", "1", {}, "item1"), Line("EMAIL", "a@b.c", {}, "item2"),
             Line("X-ABLABEL", "Mobile", {}, "ITEM1"), Line("NOTE", "n")},
            R"(  <vcard>
    <fn><text>Ann</text></fn>
    <group name="item1">
      <tel><text>1</text></tel>
      <x-ablabel><unknown>Mobile</unknown></x-ablabel>
    </group>
    <group name="item2">
      <email><text>a@b.c</text></email>
    </group>
    <note><text>n</text></note>
  </vcard>
)"},
        WriterCase{
            "UnknownPropertiesKeepTheirText",
            {Line("X-MY-PROP", "a\\,b;c", {{"TYPE", {"WORK", "Other"}}}),
             Line("MAILER", "PigeonMail 2.1"), Line("X-COUNT", "42", {{"VALUE", {"integer"}}}),
             Line("X-WHEN", "soon", {{"VALUE", {"date"}}})},
            R"(  <vcard>
    <x-my-prop>
      <parameters>
        <type>
          <text>work</text>
          <text>other</text>
        </type>
      </parameters>
      <unknown>a\,b;c</unknown>
    </x-my-prop>
    <mailer><unknown>PigeonMail 2.1</unknown></mailer>
    <x-count><integer>42</integer></x-count>
    <x-when>
      <parameters>
        <x-value><unknown>date</unknown></x-value>
      </parameters>
      <unknown>soon</unknown>
    </x-when>
  </vcard>
)"},
        WriterCase{"NamesXmlDoesNotAccept",
                   {Line("1ST", "a", {{"MY PARAM", {"b"}}}), Line("", "c"), Line("XMLNAME", "d"),
                    Line("GROUP", "e", {{"PARAMETERS", {"f"}}})},
                   R"(  <vcard>
    <x-property name="1ST">
      <parameters>
        <x-parameter name="MY PARAM"><unknown>b</unknown></x-parameter>
      </parameters>
      <unknown>a</unknown>
    </x-property>
    <x-property name=""><unknown>c</unknown></x-property>
    <x-property name="XMLNAME"><unknown>d</unknown></x-property>
    <x-property name="GROUP">
      <parameters>
        <x-parameter name="PARAMETERS"><unknown>f</unknown></x-parameter>
      </parameters>
      <unknown>e</unknown>
    </x-property>
  </vcard>
)"},
        WriterCase{"InlinePicturesBecomeDataUris",
                   {Base64Line("PHOTO", "/9j/4AAQ\n  SkZJRg==",
                               {{"ENCODING", {"BASE64"}}, {"TYPE", {"JPEG"}}}),
                    Base64Line("LOGO", "iVBORw0KGgoAAAANSUhEUg==", {{"ENCODING", {"b"}}}),
                    Base64Line("KEY", "mQINBF", {{"TYPE", {"PGP"}}}),
                    Base64Line("SOUND", "AAEC", {{"MEDIATYPE", {"audio/x-mine"}}}),
                    Base64Line("X-THING", "AAEC")},
                   R"(  <vcard>
    <photo><uri>data:image/jpeg;base64,/9j/4AAQSkZJRg==</uri></photo>
    <logo><uri>data:image/png;base64,iVBORw0KGgoAAAANSUhEUg==</uri></logo>
    <key><uri>data:application/pgp-keys;base64,mQINBF</uri></key>
    <sound>
      <parameters>
        <mediatype><text>audio/x-mine</text></mediatype>
      </parameters>
      <uri>data:audio/x-mine;base64,AAEC</uri>
    </sound>
    <x-thing><unknown>data:application/octet-stream;base64,AAEC</unknown></x-thing>
  </vcard>
)"},
        WriterCase{"PictureUrisTakeTheirMediaTypeFromTypeWords",
                   {Line("PHOTO", "http://example.com/a.gif",
                         {{"VALUE", {"uri"}}, {"TYPE", {"GIF", "WORK"}}})},
                   R"(  <vcard>
    <photo>
      <parameters>
        <type><text>work</text></type>
        <mediatype><text>image/gif</text></mediatype>
      </parameters>
      <uri>http://example.com/a.gif</uri>
    </photo>
  </vcard>
)"},
        WriterCase{"LabelsJoinTheirAddresses",
                   {Line("ADR", ";;Home St;;;;", {{"TYPE", {"HOME"}}}),
                    Line("ADR", ";;Work St;;;;", {{"TYPE", {"WORK", "PREF"}}}),
                    Line("LABEL", "Work St\\nTown",
                         {{"TYPE", {"work"}}, {"ENCODING", {"QUOTED-PRINTABLE"}}}),
                    Line("LABEL", "Elsewhere", {{"TYPE", {"DOM"}}})},
                   R"(  <vcard>
    <adr>
      <parameters>
        <type><text>home</text></type>
      </parameters>
      <pobox/>
      <ext/>
      <street>Home St</street>
      <locality/>
      <region/>
      <code/>
      <country/>
    </adr>
    <adr>
      <parameters>
        <pref><integer>1</integer></pref>
        <type><text>work</text></type>
        <label><text>Work St&#10;Town</text></label>
      </parameters>
      <pobox/>
      <ext/>
      <street>Work St</street>
      <locality/>
      <region/>
      <code/>
      <country/>
    </adr>
    <label>
      <parameters>
        <type><text>dom</text></type>
      </parameters>
      <unknown>Elsewhere</unknown>
    </label>
  </vcard>
)"},
        WriterCase{"GroupedLabelJoinsTheAddressOfItsGroup",
                   {Line("ADR", ";;A St;;;;", {}, "item1"), Line("ADR", ";;B St;;;;", {}, "item2"),
                    Line("LABEL", "B St", {}, "item2")},
                   R"(  <vcard>
    <group name="item1">
      <adr>
        <pobox/>
        <ext/>
        <street>A St</street>
        <locality/>
        <region/>
        <code/>
        <country/>
      </adr>
    </group>
    <group name="item2">
      <adr>
        <parameters>
          <label><text>B St</text></label>
        </parameters>
        <pobox/>
        <ext/>
        <street>B St</street>
        <locality/>
        <region/>
        <code/>
        <country/>
      </adr>
    </group>
  </vcard>
)"},
        WriterCase{
            "AgentsAsRelatedOrUnknown",
            {Line("AGENT", "CID:JQPublic@example.com", {{"VALUE", {"uri"}}}),
             Line("AGENT", "BEGIN:VCARD\\nFN:Susan Thomas\\nEND:VCARD\\n"), Line("AGENT", "")},
            R"(  <vcard>
    <related>
      <parameters>
        <type><text>agent</text></type>
      </parameters>
      <uri>CID:JQPublic@example.com</uri>
    </related>
    <agent><unknown>BEGIN:VCARD\nFN:Susan Thomas\nEND:VCARD\n</unknown></agent>
    <agent><unknown/></agent>
  </vcard>
)"},
        WriterCase{"EmptyValuesStillWriteTheirElements",
                   {Line("FN", ""), Line("NOTE", "", {{"X-EMPTY", {}}})},
                   R"(  <vcard>
    <fn><text/></fn>
    <note>
      <parameters>
        <x-empty><unknown/></x-empty>
      </parameters>
      <text/>
    </note>
  </vcard>
)"},
        WriterCase{"OddValueParametersAreKept",
                   {Line("NOTE", "a", {{"VALUE", {"x-fancy"}}}),
                    Line("PHOTO", "http://a", {{"VALUE", {"URL"}}}),
                    Line("NOTE", "b", {{"VALUE", {"INLINE"}}}),
                    Line("NOTE", "http://c", {{"VALUE", {"uri"}}}),
                    Line("BDAY", "circa 1800", {{"VALUE", {"date"}}})},
                   R"(  <vcard>
    <note>
      <parameters>
        <x-value><unknown>x-fancy</unknown></x-value>
      </parameters>
      <text>a</text>
    </note>
    <photo><uri>http://a</uri></photo>
    <note><text>b</text></note>
    <note>
      <parameters>
        <x-value><unknown>uri</unknown></x-value>
      </parameters>
      <text>http://c</text>
    </note>
    <bday>
      <parameters>
        <x-value><unknown>date</unknown></x-value>
      </parameters>
      <text>circa 1800</text>
    </bday>
  </vcard>
)"}),
    [](const ::testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

// The cards written one after the other with one room, in which no card was written before.
std::string WrittenWithOneRoom(const std::vector<std::vector<Property>>& cards) {
    // A fresh buffer, so the result holds only these cards.
    XmlOut xml;
    // One room shared by every card written in this call; state it keeps from one card can reach
    // the next.
    XCardRoom room;
    for (const std::vector<Property>& properties : cards) {
        // Each card is appended after the last in the same buffer, with the same room.
        AppendXCard(xml, Card{properties}, room);
    }
    std::string out;
    // MoveTo appends to out and empties xml; out is empty here, so the result is exactly what was
    // written.
    xml.MoveTo(out);
    return out;
}

// A property's parameters are written as they are the first time their set is seen in the
// room, and as when each is written anew: on another property, at another depth, on N (whose
// sort-as comes first), after more sets than are kept, and when the set is too long to be
// kept.
TEST(XCardWriter, WritesRepeatedParametersAsTheFirstTime) {
    // One parameter set put on several properties, so it is seen again after its first use.
    const std::vector<Parameter> workCells = {{"TYPE", {"WORK", "cell"}}, {"PREF", {"1"}}};
    // A SORT-AS set shared by N and NICKNAME. N writes its sort-as first, so the same set comes
    // out in a different order on each property.
    const std::vector<Parameter> sortAs = {{"SORT-AS", {"Doe", "J"}}, {"LANGUAGE", {"en"}}};
    // Covers the repeats named above: another property (EMAIL), a greater depth inside the item1
    // and item2 groups, N against NICKNAME, and the same set spelt in other case on TEL 3.
    std::vector<Property> properties = {
        Line("TEL", "1", workCells),
        Line("EMAIL", "a@example.com", workCells),
        Line("TEL", "2", workCells, "item1"),
        Line("X-ABLABEL", "Other", workCells, "item2"),
        Line("N", "Doe;J", sortAs),
        Line("NICKNAME", "Jo", sortAs),
        Line("TEL", "3", {{"type", {"work", "CELL"}}, {"pref", {"1"}}}),
    };
    // 1100 distinct TYPE sets. Their point is to push out of the room whatever it keeps of
    // workCells before TEL 4 uses that set again.
    for (int i = 0; i < 1100; ++i) {
        const std::string number = std::to_string(i);
        properties.push_back(Line("TEL", number, {{"TYPE", {number, "x"}}}));
    }
    // Reuses workCells after all the distinct sets.
    properties.push_back(Line("TEL", "4", workCells));
    // Repeats the set of the loop's first pass (i = 0), seen long before.
    properties.push_back(Line("TEL", "5", {{"TYPE", {"0", "x"}}}));
    // A 300-byte label: a set too long to be kept, per the comment above.
    const std::vector<Parameter> longLabel = {{"LABEL", {std::string(300, 'l')}}};
    // The same long set on two emails in a row, so the second meets a set it has just seen.
    properties.push_back(Line("EMAIL", "b@example.com", longLabel));
    // Second use of the long label set.
    properties.push_back(Line("EMAIL", "c@example.com", longLabel));
    // Each property alone, without its <vcard> lines.
    std::string elements;
    // Writes each property alone, in a card of its own with a fresh room, giving the reference
    // text no earlier set can affect.
    for (const Property& property : properties) {
        const std::string alone = WrittenWithOneRoom({{property}});
        // Drops the 10 bytes of "  <vcard>\n" in front and the 11 bytes of "  </vcard>\n" behind,
        // leaving only the property's element lines.
        elements += alone.substr(10, alone.size() - 10 - 11);
    }
    // Rebuilds one card from the elements written alone.
    std::string card = "  <vcard>\n";
    card += elements;
    card += "  </vcard>\n";
    // Two copies of the card in one room must equal the card twice. The second copy meets every
    // set already seen in the first, and this must not change its output.
    EXPECT_EQ(WrittenWithOneRoom({properties, properties}), card + card);
    // Filled through the string overload, with reuse turned off by ParameterReuse::WrittenAnew.
    std::string writtenAnew;
    // With reuse turned off, the single card must match the same reference text.
    AppendXCard(writtenAnew, Card{properties}, ParameterReuse::WrittenAnew);
    // The reference text with reuse turned off.
    EXPECT_EQ(writtenAnew, card);
}

// A card leaves nothing of its own in the room to the card after it, which is written as in a
// room of its own: after a card of very many properties, its labels move to its addresses;
// after a property whose VALUE was read, a property whose parameters were written before
// has no VALUE.
TEST(XCardWriter, WritesACardAfterAnotherInTheSameRoomAsAlone) {
    // TYPE=WORK, shared by the labels and the address of the first case.
    const std::vector<Parameter> work = {{"TYPE", {"WORK"}}};
    // TYPE=CELL, written on both TEL properties of the second case.
    const std::vector<Parameter> cell = {{"TYPE", {"CELL"}}};
    // Each case writes first and then second in one room.
    const struct {
        // Passed to SCOPED_TRACE to name the case.
        const char* name;
        // The card whose leftover room state is under test.
        std::vector<Property> first;
        // The card that must come out as though written alone.
        std::vector<Property> second;
    } cases[] = {
        {"VeryManyProperties",
         std::vector<Property>(5000, Line("LABEL", "Nowhere", work)),
         {Line("ADR", ";;Work St;Town", work), Line("LABEL", "Work St\\nTown", work)}},
        {"ValueReadLast",
         {Line("TEL", "1", cell), Line("URL", "http://a", {{"VALUE", {"uri"}}})},
         {Line("TEL", "2", cell)}},
    };
    // Both cases are checked the same way: two cards in one room against each card in a room of
    // its own.
    for (const auto& c : cases) {
        // Adds the case name to any failure message from the loop body.
        SCOPED_TRACE(c.name);
        // The right side writes each card with its own fresh room, so any difference comes from
        // what the first card left behind. In "VeryManyProperties", 5000 work labels precede a
        // work ADR and LABEL, and the label must still join the address. In "ValueReadLast", a
        // card ending on a VALUE=uri property precedes a TEL whose CELL set was seen before.
        EXPECT_EQ(WrittenWithOneRoom({c.first, c.second}),
                  WrittenWithOneRoom({c.first}) + WrittenWithOneRoom({c.second}));
    }
}

// Each group's properties are gathered in the place of its first one, however many groups a
// card holds and however their names are spelt: every group's second property stands after
// all the first ones, its name in upper case.
TEST(XCardWriter, GathersTheGroupsOfACardOfManyGroups) {
    // Many groups, so the group gathering is tested well beyond the small cases above.
    constexpr int kGroups = 3000;
    // Filled by two loops: every group's first property, then every group's second.
    std::vector<Property> properties;
    // The card opens the same way as in every case above.
    std::string expected = "  <vcard>\n";
    // Each group's first property is a TEL in group "itemN", in lower case. Its place fixes where
    // the whole group is written.
    for (int i = 1; i <= kGroups; ++i) {
        const std::string number = std::to_string(i);
        // A distinct group per TEL, each starting a new group in its own place.
        properties.push_back(Line("TEL", number, {}, "item" + number));
        // Expects the second property already inside the group, e.g. for i = 2: <group
        // name="item2">, <tel><text>2</text></tel>, then
        // <x-ablabel><unknown>L2</unknown></x-ablabel>.
        expected += "    <group name=\"item" + number + "\">\n      <tel><text>" + number +
                    "</text></tel>\n      <x-ablabel><unknown>L" + number +
                    "</unknown></x-ablabel>\n    </group>\n";
    }
    // The second properties come only after all 3000 first ones, so each must be moved back into
    // its group.
    for (int i = 1; i <= kGroups; ++i) {
        // Matches the TEL number of the same group.
        const std::string number = std::to_string(i);
        // The group is spelt "ITEMN" here, yet the expected output puts it in the group opened as
        // "itemN" and keeps that first spelling.
        properties.push_back(Line("X-ABLABEL", "L" + number, {}, "ITEM" + number));
    }
    // Closes the card after the last group; no ungrouped property follows.
    expected += "  </vcard>\n";
    // Written with a room, as in the tests above.
    EXPECT_EQ(WrittenWithOneRoom({properties}), expected);
}

}  // namespace
}  // namespace tolvanex
