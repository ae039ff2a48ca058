#pragma once

#include <string>
#include <string_view>

#include "card.h"
#include "xml_tree.h"

namespace tolvanex {

inline constexpr std::string_view kXCardDocumentStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<vcards xmlns=\"urn:ietf:params:xml:ns:vcard-4.0\">\n";
inline constexpr std::string_view kXCardDocumentEnd = "</vcards>\n";

// Appends one <vcard> element (RFC 6351) for the card and returns true; a card that holds
// no property but its VERSION gives nothing and false.
bool AppendXCard(XmlOut& out, const Card& card);
bool AppendXCard(std::string& out, const Card& card);

}  // namespace tolvanex
