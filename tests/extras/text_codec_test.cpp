#include "text_codec.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "error_trap.h"

namespace tolvanex {
namespace {

using namespace std::string_literals;

std::string Bytes(std::initializer_list<int> codes) {
    std::string bytes;
    for (const int code : codes) {
        bytes.push_back(static_cast<char>(code));
    }
    return bytes;
}

TEST(TextCodec, ShiftsEachByteByTheKeyByteWithinOneTo255) {
    struct Case {
        std::string text;
        std::string key;
        std::string encoded;
    };
    const Case cases[] = {
        {"abc", "tamarind", Bytes({97 + 116, 98 + 97, 99 + 109})},
        // The key repeats.
        {"aaaaa", "ab", Bytes({194, 195, 194, 195, 194})},
        // Past 255 the sum wraps by 255, not 256: 255 + 116 gives 116, 200 + 100 gives 45.
        {Bytes({255, 200}), "td", Bytes({116, 45})},
        {Bytes({1, 255}), Bytes({255, 255}), Bytes({1, 255})},
        // A NUL passes through and still uses up its key byte.
        {"\0a"s, "ab", Bytes({0, 97 + 98})},
        {"", "", ""},
        {"", "tamarind", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeText(c.text, c.key, nullptr), c.encoded) << c.text;
        EXPECT_EQ(DecodeText(c.encoded, c.key, nullptr), c.text) << c.text;
    }
}

TEST(TextCodec, EveryCodeFrom1To255RoundTripsWithEveryKeyByteAndStaysInRange) {
    for (int code = 1; code <= 255; ++code) {
        for (int keyCode = 1; keyCode <= 255; ++keyCode) {
            const std::string text = Bytes({code});
            const std::string key = Bytes({keyCode});
            const std::string encoded = EncodeText(text, key, nullptr);
            ASSERT_NE(encoded[0], '\0') << code << " " << keyCode;
            ASSERT_EQ(DecodeText(encoded, key, nullptr), text) << code << " " << keyCode;
            ASSERT_NE(DecodeText(text, key, nullptr)[0], '\0') << code << " " << keyCode;
        }
    }
}

TEST(TextCodec, EveryByteValueRoundTripsForKeysOfSeveralLengths) {
    std::string text;
    for (int code = 0; code <= 255; ++code) {
        text.push_back(static_cast<char>(code));
    }
    text += std::string(text.rbegin(), text.rend());
    std::string longKey;
    for (int i = 0; i < 700; ++i) {
        longKey.push_back(static_cast<char>(1 + i * 37 % 255));
    }
    for (const std::string& key : {"tamarind"s, "k"s, "\xFF"s, "\x01\x80\xFE"s, "\0x"s, longKey}) {
        int yields = 0;
        const std::string encoded = EncodeText(text, key, [&yields] { ++yields; });
        EXPECT_EQ(yields, static_cast<int>(text.size()));
        ASSERT_EQ(encoded.size(), text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            EXPECT_EQ(encoded[i] == '\0', text[i] == '\0') << i;
        }
        yields = 0;
        EXPECT_EQ(DecodeText(encoded, key, [&yields] { ++yields; }), text);
        EXPECT_EQ(yields, static_cast<int>(text.size()));
    }
}

TEST(TextCodec, ATextCannotBeCodedWithAnEmptyKey) {
    for (const auto& code : {EncodeText, DecodeText}) {
        try {
            code("x", "", nullptr);
            ADD_FAILURE() << "no failure";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), "Invalid procedure call or argument");
        }
    }
}

}  // namespace
}  // namespace tolvanex
