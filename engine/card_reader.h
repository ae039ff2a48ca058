#pragma once

#include <functional>
#include <string_view>

#include "card.h"

namespace tolvanex {

enum class Base64Values { Drop, Keep };

// The standard reading of a vCard file: detects the file's encoding, unfolds its lines and
// hands over every card, decoded, in order of their BEGIN lines. Never fails on bad input.
void ReadCards(std::string_view fileBytes, Base64Values base64,
               const std::function<void(Card&& card)>& onCard);

}  // namespace tolvanex
