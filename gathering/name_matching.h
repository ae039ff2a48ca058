#pragma once

#include <string_view>

// How listed names are matched against a pattern and put in order.
namespace tolvanex {

// "*" takes any run of characters, "?" exactly one character (all bytes of a UTF-8
// character), anything else itself without regard to ASCII case. As Windows matches, a
// pattern ending in ".*" also takes a name that ends where the dot would be, so "*.*"
// takes "README" and "notes.*" takes "notes".
bool MatchesPattern(std::string_view pattern, std::string_view name);

// Listing order: by the upper-cased name, then by bytes, so that "a" and "A" (distinct on
// Linux) still come in a fixed order: the same on every run and every file system.
bool ComesBefore(std::string_view a, std::string_view b);

}  // namespace tolvanex
