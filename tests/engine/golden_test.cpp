#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "conversion.h"
#include "temp_folder.h"

namespace tolvanex {
namespace {

using testing::ReadBytes;
using testing::TempFolder;

// Names the first line (split at LF) where the two texts differ.
std::string FirstDifference(const std::string& actual, const std::string& expected) {
    std::istringstream a(actual);
    std::istringstream e(expected);
    std::string actualLine;
    std::string expectedLine;
    for (int line = 1;; ++line) {
        const bool moreActual = static_cast<bool>(std::getline(a, actualLine));
        const bool moreExpected = static_cast<bool>(std::getline(e, expectedLine));
        if (!moreActual && !moreExpected) {
            return "no line differs";
        }
        if (moreActual != moreExpected || actualLine != expectedLine) {
            return "line " + std::to_string(line) + ": got \"" + actualLine + "\", expected \"" +
                   expectedLine + "\"";
        }
    }
}

TEST(Golden, EachSampleConvertsToItsExpectedDocument) {
    const std::filesystem::path data(TOLVANEX_TEST_DATA);
    int cases = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        if (entry.path().extension() != ".vcf") {
            continue;
        }
        ++cases;
        TempFolder folder;
        const std::string source = folder / entry.path().filename().string();
        std::filesystem::copy_file(entry.path(), source);
        ConversionHooks hooks;
        hooks.outputPlace = [] { return OutputPlace{false, "", true}; };
        hooks.yield = [] {};
        hooks.reporter.show = [](const std::string& report) { ADD_FAILURE() << report; };
        ConvertVCFFileToXML(source, hooks);

        std::filesystem::path expectedPath = entry.path();
        expectedPath.replace_extension(".xml");
        const std::string actual = ReadBytes(folder / expectedPath.filename().string());
        const std::string expected = ReadBytes(expectedPath.string());
        EXPECT_EQ(actual, expected)
            << entry.path().filename() << ": " << FirstDifference(actual, expected);
    }
    EXPECT_GT(cases, 0) << "no golden files in " << data;
}

}  // namespace
}  // namespace tolvanex
