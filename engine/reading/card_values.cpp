/*
 * Helpers that read a parsed property's parameters and values: the last value of a named
 * parameter, a test for a TYPE word, cutting a structured value at unescaped semicolons, resolving
 * backslash escapes and trimming blanks. None keeps state between calls, and the views they return
 * point into the property or text passed in, which must outlive them.
 */
#include "card_values.h"

namespace tolvanex {

std::string_view LastParameterValue(const Property& property, std::string_view name) {
    // Each matching parameter that has values overwrites last, so the final one wins; a matching
    // parameter with no values leaves the earlier result.
    std::string_view last;
    for (const Parameter& parameter : property.parameters) {
        if (EqualsIgnoreAsciiCase(parameter.name, name) && !parameter.values.empty()) {
            last = parameter.values.back();
        }
    }
    return last;
}

bool HasTypeWord(const Property& property, std::string_view word) {
    for (const Parameter& parameter : property.parameters) {
        if (!EqualsIgnoreAsciiCase(parameter.name, "TYPE")) {
            continue;
        }
        for (const std::string& value : parameter.values) {
            if (EqualsIgnoreAsciiCase(value, word)) {
                return true;
            }
        }
    }
    return false;
}

void SplitComponents(std::string_view value, std::vector<std::string_view>& components) {
    components.clear();
    ForEachComponent(
        value, [&components](std::string_view component) { components.push_back(component); });
}

std::string Unescape(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    // Each round copies the text up to the next backslash, then consumes the backslash with its
    // following character: for "a\,b" it appends "a", then ",", and the final append adds "b".
    for (std::size_t backslash = text.find('\\'); backslash != std::string_view::npos;
         backslash = text.find('\\')) {
        result.append(text.substr(0, backslash));
        text.remove_prefix(backslash);
        // The break leaves that backslash in text, so the final append keeps it.
        if (text.size() == 1) {
            break;  // a lone backslash at the end stays
        }
        switch (const char next = text[1]) {
            case '\\':
            case ',':
            case ';':
                result.push_back(next);
                break;
            case 'n':
            case 'N':
                result.push_back('\n');
                break;
            default:
                result.push_back('\\');
                result.push_back(next);
        }
        text.remove_prefix(2);
    }
    result.append(text);
    return result;
}

std::string_view TrimBlanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace tolvanex
