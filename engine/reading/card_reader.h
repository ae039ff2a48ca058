#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "card.h"

namespace tolvanex {

enum class Base64Values { Drop, Keep };

struct ReadingStorage;

// What one reading of cards leaves to the next, so that the lines, cards and properties of a
// folder of small files do not each allocate their own, and the converters of national
// character sets stay open. A reading gives the same cards whatever the readings before it
// left in the room.
class CardReadingRoom {
  public:
    CardReadingRoom();
    ~CardReadingRoom();
    CardReadingRoom(const CardReadingRoom&) = delete;
    CardReadingRoom& operator=(const CardReadingRoom&) = delete;

    // Gives back what an unusual file made grow, so that the room kept between files stays
    // small.
    void Reset();

    // The room's storage, lent to one reading at a time.
    class Lease;

  private:
    std::unique_ptr<ReadingStorage> idle_;
};

// The standard reading of a vCard file: detects the file's encoding, unfolds its lines and
// hands over every card, decoded, in order of their BEGIN lines; a card that the file never
// closes and that holds no property is none. Never fails on bad input.
// When walked is set, it is told, now and then, a point of fileBytes before which the
// reading looks at nothing again until it starts again from the front (it may walk the
// file twice: once to find its encoding, once to read it). With a room, the reading uses
// the storage that the readings before it left there; without, storage of its own.
void ReadCards(std::string_view fileBytes, Base64Values base64,
               const std::function<void(Card&& card)>& onCard,
               const std::function<void(const char* done)>& walked = {},
               CardReadingRoom* room = nullptr);

}  // namespace tolvanex
