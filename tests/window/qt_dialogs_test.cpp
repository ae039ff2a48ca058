#include "qt_dialogs.h"

#include <gtest/gtest.h>

namespace tolvanex {
namespace {

TEST(QtDialogs, ACarriageReturnBreaksTheLine) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"one line", "one line"},
        {"description\r\nin X.Form1.Form_Load at line 100\r\rPlease email",
         "description\nin X.Form1.Form_Load at line 100\n\nPlease email"},
        {"a\nb", "a\nb"},
        {"a\r\r\nb", "a\n\nb"},
        {"\r", "\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DisplayText(c.text).toStdString(), c.shown) << c.text;
    }
}

}  // namespace
}  // namespace tolvanex
