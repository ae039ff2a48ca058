#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "card_values.h"

namespace tolvanex {
namespace {

struct SplitCase {
    const char* name;
    std::string value;
    std::vector<std::string> components;
};

// Names the case when GoogleTest lists the tests or reports a failure.
void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << c.name;
}

class SplitComponentsTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitComponentsTest, CutsAtUnescapedSemicolons) {
    std::vector<std::string_view> pieces = {"left from before"};
    SplitComponents(GetParam().value, pieces);
    EXPECT_EQ(std::vector<std::string>(pieces.begin(), pieces.end()), GetParam().components);
}

INSTANTIATE_TEST_SUITE_P(
    Values, SplitComponentsTest,
    ::testing::Values(SplitCase{"Empty", "", {""}},
                      SplitCase{"EmptyPiecesKept", ";;x;", {"", "", "x", ""}},
                      SplitCase{"EscapedSemicolonStays", R"(a\;b;c)", {R"(a\;b)", "c"}},
                      SplitCase{"BackslashPairThenSemicolon", R"(a\\;b)", {R"(a\\)", "b"}},
                      SplitCase{"LoneBackslashAtEnd", R"(a;b\)", {"a", R"(b\)"}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

struct UnescapeCase {
    const char* name;
    std::string text;
    std::string unescaped;
};

// Names the case when GoogleTest lists the tests or reports a failure.
void PrintTo(const UnescapeCase& c, std::ostream* out) {
    *out << c.name;
}

class UnescapeTest : public ::testing::TestWithParam<UnescapeCase> {};

TEST_P(UnescapeTest, ResolvesTheTextEscapes) {
    EXPECT_EQ(Unescape(GetParam().text), GetParam().unescaped);
}

INSTANTIATE_TEST_SUITE_P(
    Values, UnescapeTest,
    ::testing::Values(UnescapeCase{"Known", R"(\\\,\;\n\N)", "\\,;\n\n"},
                      UnescapeCase{"OtherPairsStay", R"(\t\:\")", R"(\t\:\")"},
                      UnescapeCase{"LoneBackslashAtEndStays", R"(a\)", R"(a\)"},
                      UnescapeCase{"PairBeforeN", R"(\\n)", R"(\n)"},
                      UnescapeCase{"BeforeMultiByteCharacter", "\\\xC3\xA9", "\\\xC3\xA9"}),
    [](const ::testing::TestParamInfo<UnescapeCase>& info) { return info.param.name; });

TEST(TypeWords, MatchWholeValuesIgnoringCaseOnly) {
    Property property;
    property.parameters = {{"type", {"Work", " home", "X-CELLISH"}}, {"X-TYPE", {"FAX"}}};
    EXPECT_TRUE(HasTypeWord(property, "WORK"));
    EXPECT_FALSE(HasTypeWord(property, "HOME"));
    EXPECT_FALSE(HasTypeWord(property, "CELL"));
    EXPECT_FALSE(HasTypeWord(property, "FAX"));
}

}  // namespace
}  // namespace tolvanex
