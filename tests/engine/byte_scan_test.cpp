#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "byte_scan.h"

namespace tolvanex {
namespace {

std::size_t FindSemicolon(const std::string& text, std::size_t start) {
    return FindMarkedByte(text, start, [](ByteLanes lanes) { return lanes == EveryLane(';'); });
}

// A marked byte is found at every place of texts of every length around the sixteen-byte
// steps, from every start up to it; the first of two is the one found.
TEST(ByteScan, FindsTheFirstMarkedByteAtEveryPlace) {
    for (std::size_t length = 1; length <= 40; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            std::string text(length, 'a');
            text[at] = ';';
            if (at + 1 < length) {
                text[length - 1] = ';';
            }
            for (std::size_t start = 0; start <= at; ++start) {
                EXPECT_EQ(FindSemicolon(text, start), at)
                    << "at " << at << " of " << length << " from " << start;
            }
        }
    }
}

// Without a marked byte the size is given, also from the end on, and the zero bytes after
// the last few bytes are never found though they are marked.
TEST(ByteScan, GivesTheSizeWhenNoByteIsMarked) {
    for (std::size_t length = 0; length <= 40; ++length) {
        const std::string text(length, 'a');
        for (std::size_t start = 0; start <= length; ++start) {
            EXPECT_EQ(FindSemicolon(text, start), length) << length << " from " << start;
            EXPECT_EQ(
                FindMarkedByte(text, start, [](ByteLanes lanes) { return lanes == EveryLane(0); }),
                length)
                << length << " from " << start;
        }
    }
    const std::string zeros(20, '\0');
    EXPECT_EQ(FindMarkedByte(zeros, 17, [](ByteLanes lanes) { return lanes == EveryLane(0); }),
              17u);
}

// Bytes from 0x80 on compare as the numbers they are, not as negative ones.
TEST(ByteScan, ComparesBytesWithoutSign) {
    const std::string text = std::string(20, 'a') + "\x7F\x80\xFF";
    EXPECT_EQ(FindMarkedByte(text, 0, [](ByteLanes lanes) { return lanes >= EveryLane(0x80); }),
              21u);
    EXPECT_EQ(FindMarkedByte(text, 0, [](ByteLanes lanes) { return lanes > EveryLane('a'); }), 20u);
}

}  // namespace
}  // namespace tolvanex
