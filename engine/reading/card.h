#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvanex {

// One parameter of a content line. A bare vCard 2.1 parameter is given its name here:
// "ENCODING" for QUOTED-PRINTABLE, BASE64, 8BIT and 7BIT, otherwise "TYPE".
struct Parameter {
    std::string name;                 // as written (ASCII case kept)
    std::vector<std::string> values;  // split at every comma, quotes removed, UTF-8
};

// One unfolded content line of a card.
struct Property {
    std::string group;  // the text before the first dot of the name; empty when there is none
    std::string name;   // as written, without the group
    std::vector<Parameter> parameters;  // in line order; ENCODING and CHARSET included
    // UTF-8. Decoded (quoted-printable, then character set) but neither split nor
    // unescaped. For a base64 property: the encoded text as written, or empty when the
    // reading was asked to drop base64 values.
    std::string value;
    bool base64 = false;
};

struct Card {
    std::vector<Property> properties;
    // The ordinal (0-based, in order of BEGIN lines) of the card this one is nested in
    // (a vCard 2.1 AGENT), or -1.
    int parent = -1;
    // How many of the parent's properties came before this card's BEGIN line.
    std::size_t parentPropertyCount = 0;
};

}  // namespace tolvanex
