#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "card.h"

namespace tolvanex {

inline constexpr std::string_view kStandardDocumentStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<xml>\r\n";
inline constexpr std::string_view kStandardDocumentEnd = "</xml>\r\n";

// Appends one contact record for the card, in the classic record's vocabulary and layout,
// as UTF-8. With a spill, a long value is written in steps, and after each the spill may take
// what out holds and empty it.
void AppendStandardRecord(std::string& out, const Card& card,
                          const std::function<void(std::string&)>& spill = {});

}  // namespace tolvanex
