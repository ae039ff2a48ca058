#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "card_reader.h"
#include "first_difference.h"
#include "temp_folder.h"
#include "xcard_writer.h"

namespace tolvanex {
namespace {

using testing::FirstDifference;
using testing::ReadBytes;

const std::filesystem::path kData = std::filesystem::path(TOLVANEX_TEST_DATA) / "xcard";

// The names of the NAME.vcf + NAME.xml pairs, sorted.
std::vector<std::string> GoldenNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kData)) {
        if (entry.path().extension() == ".vcf") {
            names.push_back(entry.path().stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string XCardDocument(const std::string& fileBytes) {
    std::string document(kXCardDocumentStart);
    ReadCards(fileBytes, Base64Values::Keep,
              [&document](Card&& card) { AppendXCard(document, card); });
    document.append(kXCardDocumentEnd);
    return document;
}

class XCardGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(XCardGolden, ConvertsToItsExpectedDocument) {
    const std::string actual = XCardDocument(ReadBytes((kData / (GetParam() + ".vcf")).string()));
    const std::string expected = ReadBytes((kData / (GetParam() + ".xml")).string());
    EXPECT_EQ(actual, expected) << FirstDifference(actual, expected);
}

INSTANTIATE_TEST_SUITE_P(Files, XCardGolden, ::testing::ValuesIn(GoldenNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace
}  // namespace tolvanex
