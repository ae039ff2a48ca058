#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "card_reader.h"
#include "first_difference.h"
#include "standard_record.h"
#include "temp_folder.h"
#include "xcard_writer.h"

namespace tolvanex {
namespace {

using testing::FirstDifference;
using testing::ReadBytes;

// A folder of NAME.vcf + NAME.xml pairs for one way of writing cards.
struct GoldenCase {
    std::string folder;  // "standard" or "xcard"
    std::string name;
};

void PrintTo(const GoldenCase& c, std::ostream* out) {
    *out << c.folder << '/' << c.name;
}

std::vector<GoldenCase> GoldenCases() {
    std::vector<GoldenCase> cases;
    for (const char* folder : {"standard", "xcard"}) {
        const std::filesystem::path data = std::filesystem::path(TOLVANEX_TEST_DATA) / folder;
        for (const auto& entry : std::filesystem::directory_iterator(data)) {
            if (entry.path().extension() == ".vcf") {
                cases.push_back({folder, entry.path().stem().string()});
            }
        }
    }
    std::sort(cases.begin(), cases.end(), [](const GoldenCase& a, const GoldenCase& b) {
        return std::tie(a.folder, a.name) < std::tie(b.folder, b.name);
    });
    return cases;
}

std::string Document(const std::string& folder, const std::string& fileBytes) {
    const bool xcard = folder == "xcard";
    std::string document(xcard ? kXCardDocumentStart : kStandardDocumentStart);
    ReadCards(fileBytes, xcard ? Base64Values::Keep : Base64Values::Drop,
              [&document, xcard](Card&& card) {
                  if (xcard) {
                      AppendXCard(document, card);
                  } else {
                      AppendStandardRecord(document, card);
                  }
              });
    document.append(xcard ? kXCardDocumentEnd : kStandardDocumentEnd);
    return document;
}

class CardGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(CardGolden, ConvertsToItsExpectedDocument) {
    const std::filesystem::path data =
        std::filesystem::path(TOLVANEX_TEST_DATA) / GetParam().folder;
    const std::string actual =
        Document(GetParam().folder, ReadBytes((data / (GetParam().name + ".vcf")).string()));
    const std::string expected = ReadBytes((data / (GetParam().name + ".xml")).string());
    EXPECT_EQ(actual, expected) << FirstDifference(actual, expected);
}

INSTANTIATE_TEST_SUITE_P(Files, CardGolden, ::testing::ValuesIn(GoldenCases()),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                             return info.param.folder + "_" + info.param.name;
                         });

}  // namespace
}  // namespace tolvanex
