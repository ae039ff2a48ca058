#pragma once

#include <functional>
#include <string_view>

#include "card.h"

namespace tolvanex {

enum class Base64Values { Drop, Keep };

// The standard reading of a vCard file: detects the file's encoding, unfolds its lines and
// hands over every card, decoded, in order of their BEGIN lines. Never fails on bad input.
// When walked is set, it is told, now and then, a point of fileBytes before which the
// reading looks at nothing again until it starts again from the front (it may walk the
// file twice: once to find its encoding, once to read it).
void ReadCards(std::string_view fileBytes, Base64Values base64,
               const std::function<void(Card&& card)>& onCard,
               const std::function<void(const char* done)>& walked = {});

}  // namespace tolvanex
