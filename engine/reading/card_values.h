#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ascii_case.h"
#include "card.h"

namespace tolvanex {

// The last value of the last parameter with that name (ASCII case ignored), or empty.
std::string_view LastParameterValue(const Property& property, std::string_view name);

// Whether a TYPE value of the property equals the word, ASCII case ignored and nothing
// trimmed: "X-WORKISH" is not "WORK".
bool HasTypeWord(const Property& property, std::string_view word);

// Cuts a structured value (N, ADR) at every semicolon that is not escaped, into components,
// which it replaces (and whose room it keeps). A backslash pair is one unit, so "a\\;b" is
// cut after the pair. An empty value gives one empty component.
void SplitComponents(std::string_view value, std::vector<std::string_view>& components);

// Calls onPart with every part of text cut at every separator that is not escaped, with the
// pairing rule of SplitComponents.
template <typename OnPart>
void ForEachUnescapedPart(std::string_view text, char separator, OnPart onPart) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == separator) {
            onPart(text.substr(start, i - start));
            start = i + 1;
        }
    }
    onPart(text.substr(start));
}

// Calls onComponent with every component of a structured value in order, as SplitComponents
// cuts it.
template <typename OnComponent>
void ForEachComponent(std::string_view value, OnComponent onComponent) {
    ForEachUnescapedPart(value, ';', onComponent);
}

// Resolves the escapes of a text value: "\\" is "\", "\," is ",", "\;" is ";", "\n" and
// "\N" are a line feed. Any other backslash pair, and a lone backslash at the end, stay.
std::string Unescape(std::string_view text);

// Removes spaces and tabs at both ends.
std::string_view TrimBlanks(std::string_view text);

}  // namespace tolvanex
