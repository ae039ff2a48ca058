#pragma once

#include <memory>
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

// What the writing of one card leaves to the next, so that its memory is used again: the
// tables of the card's properties, the room for reading their parameters and values, and the
// parameters elements written already. A card gives the same bytes whatever the cards before
// it left in the room.
class XCardRoom {
  public:
    XCardRoom();
    ~XCardRoom();
    XCardRoom(const XCardRoom&) = delete;
    XCardRoom& operator=(const XCardRoom&) = delete;

    // Gives back what a card of very many properties made grow.
    void Reset();

  private:
    friend bool AppendXCard(XmlOut& out, const Card& card, XCardRoom& room, ParameterReuse reuse);

    struct Rooms;
    std::unique_ptr<Rooms> rooms_;
};

// Appends one <vcard> element (RFC 6351) for the card and returns true; a card that holds
// no property but its VERSION gives nothing and false.
bool AppendXCard(XmlOut& out, const Card& card, XCardRoom& room,
                 ParameterReuse reuse = ParameterReuse::Reused);
// The same into a string, with rooms of its own.
bool AppendXCard(std::string& out, const Card& card, ParameterReuse reuse = ParameterReuse::Reused);

}  // namespace tolvanex
