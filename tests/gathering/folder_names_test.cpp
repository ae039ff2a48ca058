#include "folder_names.h"

#include <string>

#include <gtest/gtest.h>

namespace tolvanex {
namespace {

TEST(IsBadFolderName, RefusesInvalidUtf8QuestionMarksAndControls) {
    struct Case {
        const char* name;
        bool bad;
    };
    const Case cases[] = {
        {"", false},
        {"Plain name (1)", false},
        {"Ünïcødé", false},
        {"日本語", false},
        {"smile \xf0\x9f\x98\x80", false},
        {"nbsp\xc2\xa0", false},
        {"euro \xe2\x82\xac", false},
        {"what?", true},
        {"tab\tx", true},
        {"\x1f", true},
        {"del\x7f", true},
        {"c1 \xc2\x80", true},
        {"c1 \xc2\x9f", true},
        {"latin1 \xff", true},
        {"lone \x80", true},
        {"cut \xc3", true},
        {"cut \xe6\x97", true},
        {"overlong \xc0\xaf", true},
        {"overlong \xe0\x80\xaf", true},
        {"surrogate \xed\xa0\x80", true},
        {"beyond \xf4\x90\x80\x80", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsBadFolderName(c.name), c.bad) << c.name;
    }
}

TEST(IsTooLongToOpen, CountsCharactersNotBytes) {
    std::string umlauts;
    for (int i = 0; i < 259; ++i) {
        umlauts += "Ü";
    }
    struct Case {
        std::string folder;
        bool tooLong;
    };
    const Case cases[] = {
        {std::string(259, 'a'), false},
        {std::string(260, 'a'), true},
        {umlauts, false},
        {umlauts + "a", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsTooLongToOpen(c.folder), c.tooLong) << c.folder.size() << " bytes";
    }
}

TEST(IsRootFolder, OnlyTheRootItself) {
    struct Case {
        const char* folder;
        bool root;
    };
    const Case cases[] = {
        {"/", true}, {"//", true}, {"", false}, {"/a/", false}, {"a/", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsRootFolder(c.folder), c.root) << c.folder;
    }
}

}  // namespace
}  // namespace tolvanex
