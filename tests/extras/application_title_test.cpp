#include "application_title.h"

#include <gtest/gtest.h>

namespace tolvanex {
namespace {

TEST(ApplicationTitle, CutsTheLastWordThenMoreUntilAtMost40CharactersRemain) {
    struct Case {
        const char16_t* productName;
        const char16_t* title;
    };
    const Case cases[] = {
        {u"Tolvanex", u"Tolvanex"},
        // Four words, 29 characters: only the last word goes.
        {u"Kelvarin Address Book Convert", u"Kelvarin Address Book"},
        {u"Kelvarin Tolvanex", u"Kelvarin"},
        // Five words, 50 characters: 42 are left after the first cut, 29 after the second.
        {u"Kelvarin Contacts Interchange Professional Studios", u"Kelvarin Contacts Interchange"},
        // Exactly 40 left after the first cut: no second cut.
        {u"Kelvarin Contacts Interchange Profession Studio",
         u"Kelvarin Contacts Interchange Profession"},
        // Characters count, not bytes: the 33 characters left are 63 bytes in UTF-8.
        {u"Μετατροπέας Επαφών Κελβάριν Ελλάς Plus", u"Μετατροπέας Επαφών Κελβάριν Ελλάς"},
        // Nothing left to cut at: what remains stays, however long.
        {u"KelvarinContactsInterchangeProfessionalStudio X",
         u"KelvarinContactsInterchangeProfessionalStudio"},
        {u"Tolvanex ", u"Tolvanex"},
        {u" Tolvanex", u""},
        {u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ApplicationTitleFor(c.productName).toStdU16String(), c.title)
            << QString::fromUtf16(c.productName).toStdString();
    }
}

}  // namespace
}  // namespace tolvanex
