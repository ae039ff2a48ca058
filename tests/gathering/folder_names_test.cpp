#include "folder_names.h"

#include <climits>
#include <string>

#include <gtest/gtest.h>

namespace tolvanex {
namespace {

// The system's own limit, in bytes: a folder path below it is opened, however deep.
TEST(IsTooLongToOpen, ThePathsThatTheSystemCannotOpen) {
    EXPECT_FALSE(IsTooLongToOpen(std::string(PATH_MAX - 1, 'a')));
    EXPECT_TRUE(IsTooLongToOpen(std::string(PATH_MAX, 'a')));
    std::string umlauts;
    for (int i = 0; i < 300; ++i) {
        umlauts += "Ü";
    }
    EXPECT_FALSE(IsTooLongToOpen(umlauts));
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
