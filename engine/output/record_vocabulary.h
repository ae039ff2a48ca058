#pragma once

#include <string_view>

namespace tolvanex {

// The vocabulary that the classic and the standard contact record share: the names of
// their elements, the numbering of repeated ones, and the element that a telephone number
// takes by its type words.

// The counters of the numbered elements. An element carries no number while its counter is
// 1, so the first EMAIL is "EMAIL" and the second "EMAIL2".
struct ElementCounters {
    int email = 1;
    int url = 1;
    int workPhone = 1;
    int homePhone = 1;
};

// The first and second street lines of a work or a home address.
constexpr std::string_view AddressFirstLine(bool work) {
    return work ? "BUS_ADR1" : "HOME_ADR1";
}
constexpr std::string_view AddressSecondLine(bool work) {
    return work ? "BUS_ADR2" : "HOME_ADR2";
}

// Locality, region, postal code and country: home addresses share these elements with work
// addresses.
inline constexpr std::string_view kPlaceElements[] = {"BUS_CITY", "BUS_STATE", "BUS_POSTAL",
                                                      "BUS_COUNTRY"};

// The type words of a telephone number that choose its element.
struct TelephoneWords {
    bool fax = false;
    bool cell = false;
    bool pager = false;
    bool work = false;
};

// A telephone number's element, and its counter when the element is numbered.
struct TelephoneElement {
    std::string_view name;
    int ElementCounters::*counter = nullptr;
};

// The first word present decides, in the order fax, cell, pager, work; a number with none
// of them is a home telephone.
constexpr TelephoneElement TelephoneElementFor(const TelephoneWords& words) {
    if (words.fax) {
        return {"HOME_FAX"};
    }
    if (words.cell) {
        return {"MOBILE"};
    }
    if (words.pager) {
        return {"PAGER"};
    }
    if (words.work) {
        return {"BUS_PHONE", &ElementCounters::workPhone};
    }
    return {"HOME_PHONE", &ElementCounters::homePhone};
}

}  // namespace tolvanex
