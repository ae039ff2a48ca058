/*
 * Tests path helpers that take the separator as an argument, so both backslash and slash paths are
 * checked on any platform. Only the given separator counts; the other slash is an ordinary
 * character.
 */
#include "paths.h"

#include <gtest/gtest.h>

namespace tolvanex {
namespace {

struct PathCase {
    char separator;
    const char* path;
    const char* expected;
};

// The name is whatever follows the last separator, so a path that ends in a separator gives an
// empty name.
TEST(Paths, GetFileName) {
    const PathCase cases[] = {
        {'\\', "C:\\In\\Ann.vcf", "Ann.vcf"},
        {'\\', "Ann.vcf", "Ann.vcf"},
        {'\\', "C:\\In\\", ""},
        {'\\', "C:/In/Ann.vcf", "C:/In/Ann.vcf"},
        {'/', "/home/ann/Ann.vcf", "Ann.vcf"},
        {'/', "/home/ann/", ""},
        {'/', "", ""},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(GetFileName(c.path, c.separator), c.expected) << c.path;
    }
}

// The folder keeps its trailing separator, so in each case here the folder followed by the file
// name gives back the whole path. A path with no separator gives an empty folder.
TEST(Paths, GetFolderPath) {
    const PathCase cases[] = {
        {'\\', "C:\\In\\Ann.vcf", "C:\\In\\"},
        {'\\', "Ann.vcf", ""},
        {'\\', "\\\\srv\\x.vcf", "\\\\srv\\"},
        {'/', "/home/ann/Ann.vcf", "/home/ann/"},
        {'/', "/Ann.vcf", "/"},
        {'/', "Ann.vcf", ""},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(GetFolderPath(c.path, c.separator), c.expected) << c.path;
    }
}

// Only a dot after the first character starts an extension. ".vcf" stays whole, "..vcf" loses
// everything from its second dot, and "x." loses just the dot.
TEST(Paths, StripExtensionKeepsANameThatOnlyStartsWithADot) {
    const std::pair<const char*, const char*> cases[] = {
        {"Ann.vcf", "Ann"}, {"a.b.vcf", "a.b"}, {".vcf", ".vcf"}, {"Ann", "Ann"},
        {"", ""},           {"x.", "x"},        {"..vcf", "."},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(StripExtension(name), expected) << name;
    }
}

TEST(Paths, WithoutTrailingSeparatorsKeepsARootSeparator) {
    const PathCase cases[] = {
        {'/', "/home/ann//", "/home/ann"},
        {'/', "/home/ann", "/home/ann"},
        {'/', "///", "/"},
        {'/', "", ""},
        {'\\', "C:\\In\\", "C:\\In"},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(WithoutTrailingSeparators(c.path, c.separator), c.expected) << c.path;
    }
}

// Inside a path each pair of separators becomes one, so three become two and four become two. A
// leading run of backslashes becomes exactly two, even from one, which keeps a network path; a
// leading run of slashes becomes one.
TEST(Paths, NormalizePathCollapsesPairsAndKeepsNetworkPaths) {
    const PathCase cases[] = {
        {'\\', "C:\\Out\\\\Ann.xml", "C:\\Out\\Ann.xml"},
        {'\\', "C:\\a\\\\\\b", "C:\\a\\\\b"},
        {'\\', "C:\\a\\\\\\\\b", "C:\\a\\\\b"},
        {'\\', "\\\\server\\share\\\\a.xml", "\\\\server\\share\\a.xml"},
        {'\\', "\\\\\\server\\a.xml", "\\\\server\\a.xml"},
        {'\\', "\\server\\a.xml", "\\\\server\\a.xml"},
        {'\\', "\\\\\\\\", "\\\\"},
        {'\\', "", ""},
        {'\\', "C:/a//b", "C:/a//b"},
        {'/', "/home//ann///x.xml", "/home/ann//x.xml"},
        {'/', "///home/x", "/home/x"},
        {'/', "//", "/"},
        {'/', "out//a.xml", "out/a.xml"},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(NormalizePath(c.path, c.separator), c.expected) << c.path;
    }
}

}  // namespace
}  // namespace tolvanex
