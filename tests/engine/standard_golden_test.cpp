/*
 * Golden tests for the standard record writer. Each NAME.vcf in the test data's standard folder is
 * read, and every card it yields is appended as a standard record between the document start and
 * end markers. The result is compared byte for byte with NAME.xml. GoldenNames lists the pairs
 * when the suite is instantiated, so adding a pair adds a test.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "card_reader.h"
#include "first_difference.h"
#include "standard_record.h"
#include "temp_folder.h"

namespace tolvanex {
namespace {

using testing::FirstDifference;
using testing::ReadBytes;

const std::filesystem::path kData = std::filesystem::path(TOLVANEX_TEST_DATA) / "standard";

// The names of the NAME.vcf + NAME.xml pairs, sorted.
std::vector<std::string> GoldenNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kData)) {
        // Only the .vcf files are listed; the matching .xml is looked up by the same stem when the
        // test runs.
        if (entry.path().extension() == ".vcf") {
            names.push_back(entry.path().stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string StandardDocument(const std::string& fileBytes) {
    // A file with no cards gives just the start marker followed by the end marker.
    std::string document(kStandardDocumentStart);
    ReadCards(fileBytes, Base64Values::Drop,
              [&document](Card&& card) { AppendStandardRecord(document, card); });
    document.append(kStandardDocumentEnd);
    return document;
}

class StandardGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(StandardGolden, ConvertsToItsExpectedDocument) {
    const std::string actual =
        StandardDocument(ReadBytes((kData / (GetParam() + ".vcf")).string()));
    const std::string expected = ReadBytes((kData / (GetParam() + ".xml")).string());
    EXPECT_EQ(actual, expected) << FirstDifference(actual, expected);
}

INSTANTIATE_TEST_SUITE_P(Files, StandardGolden, ::testing::ValuesIn(GoldenNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // The file stem becomes the test name, so stems may hold only
                             // letters, digits and underscores, as GoogleTest requires.
                             return info.param;
                         });

}  // namespace
}  // namespace tolvanex
