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

// Whether the parameters element of a property whose parameters stand alone is taken from
// the ones written before for the same set (exports repeat a few sets on most of their
// properties), or written anew: the same bytes either way, the first faster.
enum class ParameterReuse { Reused, WrittenAnew };

// Appends one <vcard> element (RFC 6351) for the card and returns true; a card that holds
// no property but its VERSION gives nothing and false.
bool AppendXCard(XmlOut& out, const Card& card, ParameterReuse reuse = ParameterReuse::Reused);
bool AppendXCard(std::string& out, const Card& card, ParameterReuse reuse = ParameterReuse::Reused);

}  // namespace tolvanex
