#include "name_matching.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "ascii_case.h"
#include "utf8_text.h"

namespace tolvanex {
namespace {

bool SameLetter(char a, char b) {
    return AsciiUpper(a) == AsciiUpper(b);
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
    std::size_t p = 0;
    std::size_t n = 0;
    std::optional<std::size_t> afterStar;
    std::size_t starTook = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            afterStar = ++p;
            starTook = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n = NextCharacter(name, n);
        } else if (p < pattern.size() && SameLetter(pattern[p], name[n])) {
            ++p;
            ++n;
        } else if (afterStar) {
            p = *afterStar;
            starTook = NextCharacter(name, starTook);
            n = starTook;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

}  // namespace

bool MatchesPattern(std::string_view pattern, std::string_view name) {
    if (WildcardMatch(pattern, name)) {
        return true;
    }
    return pattern.ends_with(".*") && WildcardMatch(pattern.substr(0, pattern.size() - 2), name);
}

bool ComesBefore(std::string_view a, std::string_view b) {
    // One pass over the upper-cased names; bytes decide only between names that are equal
    // once upper-cased.
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto upperA = static_cast<unsigned char>(AsciiUpper(a[i]));
        const auto upperB = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (upperA != upperB) {
            return upperA < upperB;
        }
    }
    if (a.size() != b.size()) {
        return a.size() < b.size();
    }
    return a < b;
}

}  // namespace tolvanex
