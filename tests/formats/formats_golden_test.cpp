#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "card_reader.h"
#include "first_difference.h"
#include "stylesheet.h"
#include "temp_folder.h"
#include "xcard_writer.h"

namespace tolvanex {
namespace {

using testing::FirstDifference;
using testing::ReadBytes;

// A shipped stylesheet, the fixture it converts and the file that holds the expected bytes.
struct GoldenCase {
    std::string format;
    std::string fixture;
    std::string expected;
};

void PrintTo(const GoldenCase& c, std::ostream* out) {
    *out << c.format;
}

const std::vector<GoldenCase> kCases = {
    {"yealink", "phones.vcf", "yealink.xml"},
    {"yealink", "nameless.vcf", "yealink-nameless.xml"},
    {"cisco", "phones.vcf", "cisco.xml"},
    {"cisco", "nameless.vcf", "cisco-nameless.xml"},
    {"grandstream", "phones.vcf", "grandstream.xml"},
    {"grandstream", "nameless.vcf", "grandstream-nameless.xml"},
    {"snom", "phones.vcf", "snom.xml"},
    {"snom", "nameless.vcf", "snom-nameless.xml"},
    {"spreadsheet", "people.vcf", "spreadsheet.csv"},
    {"spreadsheet", "several-values.vcf", "spreadsheet-several-values.csv"},
    {"spreadsheet", "birthdays.vcf", "spreadsheet-birthdays.csv"},
    {"spreadsheet", "org-units.vcf", "spreadsheet-org-units.csv"},
    {"contact-sheet", "sheet.vcf", "contact-sheet.html"},
    {"contact-sheet", "org-units.vcf", "contact-sheet-org-units.html"},
};

// The xCard document of the file in parts: its start, each card, its end.
std::vector<std::string> XCardParts(const std::string& fileBytes) {
    std::vector<std::string> parts{std::string(kXCardDocumentStart)};
    ReadCards(fileBytes, Base64Values::Keep, [&parts](Card&& card) {
        parts.emplace_back();
        AppendXCard(parts.back(), card);
    });
    parts.emplace_back(kXCardDocumentEnd);
    return parts;
}

const std::filesystem::path kData = std::filesystem::path(TOLVANEX_TEST_DATA) / "formats";

class ShippedFormatGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(ShippedFormatGolden, TransformsItsFixtureToTheExpectedBytes) {
    const auto stylesheet = formats::Stylesheet::Load(std::string(TOLVANEX_STYLESHEETS) + "/" +
                                                      GetParam().format + ".xsl");
    const std::vector<std::string> parts =
        XCardParts(ReadBytes((kData / GetParam().fixture).string()));
    const std::string expected = ReadBytes((kData / GetParam().expected).string());
    // Whole, and read part by part as a combined run hands the cards on.
    std::string whole;
    for (const std::string& part : parts) {
        whole.append(part);
    }
    std::string actual;
    stylesheet->Apply(whole, [&actual](std::string_view piece) { actual.append(piece); });
    EXPECT_EQ(actual, expected) << FirstDifference(actual, expected);
    const std::unique_ptr<DocumentTransform::Run> run = stylesheet->Start();
    for (std::string part : parts) {
        run->Add(std::move(part));
    }
    std::string inParts;
    run->Finish([&inParts](std::string_view piece) { inParts.append(piece); });
    EXPECT_EQ(inParts, expected) << FirstDifference(inParts, expected);
    EXPECT_EQ(stylesheet->Extension(), std::filesystem::path(GetParam().expected).extension());
}

INSTANTIATE_TEST_SUITE_P(Formats, ShippedFormatGolden, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                             std::string name =
                                 std::filesystem::path(info.param.expected).stem().string();
                             std::erase(name, '-');
                             return name;
                         });

// A field is escaped in one step whatever its length: a note of 100,000 quotes is written with
// each quote doubled rather than failing the run.
TEST(ShippedSpreadsheet, EscapesAValueOfAnyLength) {
    const auto stylesheet =
        formats::Stylesheet::Load(std::string(TOLVANEX_STYLESHEETS) + "/spreadsheet.xsl");
    std::string xcard;
    for (const std::string& part : XCardParts("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Q\r\nNOTE:" +
                                              std::string(100'000, '"') + "\r\nEND:VCARD\r\n")) {
        xcard.append(part);
    }
    const std::string golden = ReadBytes((kData / "spreadsheet.csv").string());
    const std::string expected = golden.substr(0, golden.find("\r\n") + 2) + "Q" +
                                 std::string(19, ',') + std::string(200'002, '"') + "\r\n";
    std::string actual;
    stylesheet->Apply(xcard, [&actual](std::string_view piece) { actual.append(piece); });
    EXPECT_EQ(actual, expected) << FirstDifference(actual, expected);
}

// Every shipped format names itself and says what it writes.
TEST(ShippedFormats, AreListedByNameWithTitlesAndDescriptions) {
    std::vector<std::string> listed;
    std::vector<std::string> titles;
    for (const formats::ShippedFormat& format : formats::ShippedFormats(TOLVANEX_STYLESHEETS)) {
        const auto stylesheet = formats::Stylesheet::Load(format.path);
        listed.push_back(format.name);
        titles.push_back(stylesheet->Title());
        EXPECT_FALSE(stylesheet->Description().empty()) << format.name;
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"cisco", "contact-sheet", "grandstream", "snom",
                                                "spreadsheet", "yealink"}));
    EXPECT_EQ(titles, (std::vector<std::string>{"Cisco IP phone directory", "Contact sheet (HTML)",
                                                "Grandstream phone book", "Snom phone book",
                                                "Spreadsheet (CSV)", "Yealink phone book"}));
}

}  // namespace
}  // namespace tolvanex
