/*
 * Checks that each shipped vCard sample, converted in each of the three output formats, gives byte
 * for byte the document stored for it under the test data's shipped folder, in a subfolder named
 * after the format. Cases() builds the sample-by-format table that both tests read. The
 * parameterised test copies each sample into a temporary folder and converts it there. The second
 * test compares the files in the samples folder with the table's sample names, so a sample added
 * to or removed from one but not the other fails.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion.h"
#include "first_difference.h"
#include "temp_folder.h"

namespace tolvanex {
namespace {

using testing::FirstDifference;
using testing::ReadBytes;
using testing::TempFolder;

// Both roots come from macros the build defines; the expected documents sit one folder per format
// beneath kExpected.
const std::filesystem::path kSamples = TOLVANEX_SAMPLES;
const std::filesystem::path kExpected = std::filesystem::path(TOLVANEX_TEST_DATA) / "shipped";

struct SampleCase {
    OutputFormat format;
    const char* formatName;  // the folder of the expected documents
    const char* sample;
};

// Lets GoogleTest show a case as format/sample, such as classic/minimal-2.1, in test listings and
// failure messages.
void PrintTo(const SampleCase& c, std::ostream* out) {
    *out << c.formatName << '/' << c.sample;
}

std::vector<SampleCase> Cases() {
    // Kept in sorted order: AreExactlyTheOnesWithExpectedDocuments compares these names, in this
    // order, with a sorted folder listing.
    const char* const samples[] = {
        "address-book-3.0-several-cards",
        "android-2.1-quoted-printable-utf8",
        "card-with-photo",
        "minimal-2.1",
        "outlook-2.1-windows-1252",
        "phone-3.0-utf8-greek",
        "team-3.0-photos",
        "windows-contacts-utf16le",
    };
    // The table is ordered by format first: all eight samples for Classic, then for Standard, then
    // for XCard, giving 24 cases.
    std::vector<SampleCase> cases;
    for (const auto& [format, name] :
         {std::pair{OutputFormat::Classic, "classic"},
          std::pair{OutputFormat::Standard, "standard"}, std::pair{OutputFormat::XCard, "xcard"}}) {
        for (const char* sample : samples) {
            cases.push_back({format, name, sample});
        }
    }
    return cases;
}

// Gives names such as classic_minimal_2_1: each character that is not a letter or digit, like the
// hyphens and dots in sample names, becomes an underscore. The cast to unsigned char keeps
// std::isalnum defined for bytes above 127.
std::string CaseName(const ::testing::TestParamInfo<SampleCase>& info) {
    std::string name = std::string(info.param.formatName) + "_" + info.param.sample;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

class ShippedSample : public ::testing::TestWithParam<SampleCase> {};

// Each sample that ships with the program converts into exactly its expected document in
// every output format.
TEST_P(ShippedSample, ConvertsToItsExpectedDocument) {
    const SampleCase& c = GetParam();
    const std::string fileName = std::string(c.sample) + ".vcf";
    // Working on a copy keeps the converter, which writes beside its source, out of the shipped
    // samples folder.
    TempFolder folder;
    const std::string source = folder / fileName;
    std::filesystem::copy_file(kSamples / fileName, source);
    ConversionHooks hooks;
    // The hooks answer without user interaction: output goes beside the source, yield does
    // nothing, and any report the converter would show becomes a test failure.
    hooks.outputPlace = [] {
        return OutputPlace{.folder = OutputFolder::BesideSource, .chosenFolder = ""};
    };
    hooks.yield = [] {};
    hooks.reporter.show = [](const std::string& report) { ADD_FAILURE() << report; };
    hooks.format = c.format;
    ConvertVCFFileToXML(source, hooks);

    // The converter's output takes the sample's name with .xml in place of .vcf.
    const std::string actual = ReadBytes(folder / (std::string(c.sample) + ".xml"));
    const std::string expected =
        ReadBytes((kExpected / c.formatName / (std::string(c.sample) + ".xml")).string());
    EXPECT_EQ(actual, expected) << FirstDifference(actual, expected);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, ShippedSample, ::testing::ValuesIn(Cases()), CaseName);

// The table above covers every sample that ships, and nothing else.
TEST(ShippedSamples, AreExactlyTheOnesWithExpectedDocuments) {
    std::vector<std::string> shipped;
    // stem drops the extension, so every entry in the samples folder counts as a sample, whatever
    // its extension.
    for (const auto& entry : std::filesystem::directory_iterator(kSamples)) {
        shipped.push_back(entry.path().stem().string());
    }
    std::vector<std::string> covered;
    for (const SampleCase& c : Cases()) {
        // Only the Classic rows are taken so each sample appears once, in the order of the samples
        // array.
        if (c.format == OutputFormat::Classic) {
            covered.push_back(c.sample);
        }
    }
    std::sort(shipped.begin(), shipped.end());
    EXPECT_EQ(shipped, covered);
}

}  // namespace
}  // namespace tolvanex
