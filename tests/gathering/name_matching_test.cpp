#include "name_matching.h"

#include <gtest/gtest.h>

namespace tolvanex {
namespace {

TEST(ComesBefore, UpperCasedNameFirstThenBytes) {
    struct Case {
        const char* first;
        const char* second;
    };
    // Each pair in listing order; the reverse order must not hold, nor may a name come
    // before itself.
    const Case cases[] = {
        {"a", "B"},   {"A", "a"}, {"a", "a.vcf"},     {"Z", "_"},         {"x1", "X2"},
        {"ab", "AC"}, {"", "a"},  {"A.vcf", "a.VCF"}, {"a\xc3\x9c", "b"}, {"z", "\xc3\x9c"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(ComesBefore(c.first, c.second)) << c.first << " / " << c.second;
        EXPECT_FALSE(ComesBefore(c.second, c.first)) << c.second << " / " << c.first;
        EXPECT_FALSE(ComesBefore(c.first, c.first)) << c.first;
    }
}

}  // namespace
}  // namespace tolvanex
