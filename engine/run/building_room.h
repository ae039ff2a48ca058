#pragma once

#include "card_reader.h"
#include "vcard_reader.h"
#include "xcard_writer.h"
#include "xml_tree.h"

namespace tolvanex {

// What a thread that builds records reuses from one source to the next, so that a folder of
// small files does not allocate anew for each: the buffer the files are read into, the card
// reader's storage and the XML and xCard writers' rooms. Each thread that builds has its
// own: every builder of a row pipeline, and a conversion that builds its rows itself.
struct BuildingRoom {
    ByteRoom bytes;
    CardReadingRoom cards;
    XmlRoom xml;
    XCardRoom xcard;

    // Gives back what an unusual source made grow, so that the room kept between sources
    // stays small.
    void Reset() {
        bytes.Reset();
        cards.Reset();
        xml.Reset();
        xcard.Reset();
    }
};

}  // namespace tolvanex
