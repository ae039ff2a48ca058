/*
 * Checks that DecodeAnsi and EncodeAnsi read and write Windows-1252. All 256 bytes survive a round
 * trip, undefined bytes decode to the C1 control of equal value, and characters outside the code
 * page are written as decimal character references.
 */
#include "codepage.h"

#include <gtest/gtest.h>

namespace tolvanex {
namespace {

TEST(CodePage, EveryByteDecodesAndEncodesBackToItself) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all.push_back(static_cast<char>(byte));
    }
    EXPECT_EQ(EncodeAnsi(DecodeAnsi(all)), all);
}

TEST(CodePage, DecodesWindows1252AndKeepsItsUndefinedBytesAsControls) {
    EXPECT_EQ(DecodeAnsi("\x80\x81\x8D\x8F\x90\x9D\x9F\xE9"),
              u"\u20AC\u0081\u008D\u008F\u0090\u009D\u0178\u00E9");
}

TEST(CodePage, WritesCharactersItCannotHoldAsReferences) {
    struct Case {
        std::u16string text;
        std::string bytes;
    };
    // The emoji's surrogate pair makes one code point, 128512. A lone high surrogate D83D or lone
    // low surrogate DE00 has none, so it becomes the replacement character, 65533.
    const Case cases[] = {
        {u"caf\u00E9 \u20AC5",
         "caf\xE9 \x80"
         "5"},
        {u"\u0391\u03B8\u03AE\u03BD\u03B1", "&#913;&#952;&#942;&#957;&#945;"},
        {u"\u0080", "&#128;"},  // a C1 control that Windows-1252 gives to the euro sign
        {u"\U0001F600!", "&#128512;!"},
        {std::u16string{char16_t(0xD83D), u'x'}, "&#65533;x"},
        {std::u16string{u'x', char16_t(0xDE00)}, "x&#65533;"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeAnsi(c.text), c.bytes);
    }
}

}  // namespace
}  // namespace tolvanex
