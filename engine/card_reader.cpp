#include "card_reader.h"

namespace tolvanex {

void ReadCards(std::string_view, Base64Values, const std::function<void(Card&&)>&) {}

}  // namespace tolvanex
