#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "byte_scan.h"

namespace tolvanex {
namespace {

struct SemicolonLanes {
    LaneMarks operator()(ByteLanes lanes) const { return lanes == EveryLane(';'); }
};

struct HighLanes {
    LaneMarks operator()(ByteLanes lanes) const { return lanes >= EveryLane(0x80); }
};

struct AboveLetterALanes {
    LaneMarks operator()(ByteLanes lanes) const { return lanes > EveryLane('a'); }
};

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
                EXPECT_EQ(FindMarkedByte<SemicolonLanes>(text, start), at)
                    << "at " << at << " of " << length << " from " << start;
            }
        }
    }
}

// Without a marked byte from start on the size is given, also from the end on: a marked
// byte before start is not found, though the last sixteen bytes are looked at together.
TEST(ByteScan, GivesTheSizeWhenNoByteFromStartOnIsMarked) {
    for (std::size_t length = 0; length <= 40; ++length) {
        for (std::size_t start = 0; start <= length; ++start) {
            std::string text(length, 'a');
            EXPECT_EQ(FindMarkedByte<SemicolonLanes>(text, start), length)
                << length << " from " << start;
            if (start != 0) {
                text[start - 1] = ';';
                EXPECT_EQ(FindMarkedByte<SemicolonLanes>(text, start), length)
                    << length << " from " << start << " after a marked byte";
            }
        }
    }
}

// Bytes from 0x80 on compare as the numbers they are, not as negative ones, in a short text
// as in a long one.
TEST(ByteScan, ComparesBytesWithoutSign) {
    for (const std::size_t before : {std::size_t{2}, std::size_t{20}}) {
        const std::string text = std::string(before, 'a') + "\x7F\x80\xFF";
        EXPECT_EQ(FindMarkedByte<HighLanes>(text, 0), before + 1);
        EXPECT_EQ(FindMarkedByte<AboveLetterALanes>(text, 0), before);
    }
}

}  // namespace
}  // namespace tolvanex
