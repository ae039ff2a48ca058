#include "folder_names.h"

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

}  // namespace
}  // namespace tolvanex
