/*
 * Converts each .vcf sample in the test data folder and compares the XML it produces, byte for
 * byte, with the .xml file of the same stem beside it. Each sample is first copied into a
 * temporary folder of its own, so the converter writes its output there and not into the data
 * folder.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "conversion.h"
#include "first_difference.h"
#include "temp_folder.h"

namespace tolvanex {
namespace {

using testing::FirstDifference;
using testing::ReadBytes;
using testing::TempFolder;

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
        hooks.outputPlace = [] {
            return OutputPlace{.folder = OutputFolder::BesideSource, .chosenFolder = ""};
        };
        hooks.yield = [] {};
        // Any report from the converter counts as a failure of this sample, and the loop goes on
        // to the next sample.
        hooks.reporter.show = [](const std::string& report) { ADD_FAILURE() << report; };
        ConvertVCFFileToXML(source, hooks);

        std::filesystem::path expectedPath = entry.path();
        expectedPath.replace_extension(".xml");
        const std::string actual = ReadBytes(folder / expectedPath.filename().string());
        const std::string expected = ReadBytes(expectedPath.string());
        EXPECT_EQ(actual, expected)
            << entry.path().filename() << ": " << FirstDifference(actual, expected);
    }
    // Stops a missing or empty data folder from letting the test pass with nothing checked.
    EXPECT_GT(cases, 0) << "no golden files in " << data;
}

}  // namespace
}  // namespace tolvanex
