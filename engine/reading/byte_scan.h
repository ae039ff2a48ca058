#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tolvanex {

// Sixteen bytes looked at together. GCC and Clang compile the operations on them to SSE2 on
// x86-64 and to what the processor has elsewhere, so one piece of code serves every machine.
using ByteLanes = unsigned char __attribute__((vector_size(16)));

// What a comparison of ByteLanes gives: all bits set in each lane where it holds.
using LaneMarks = signed char __attribute__((vector_size(16)));

// Every lane holding byte.
inline ByteLanes EveryLane(unsigned char byte) {
    return ByteLanes{} + byte;
}

// The offset of the first byte from start on whose lane marksOf(lanes) marks, or bytes.size()
// when there is none. The last bytes, fewer than sixteen, are looked at in one step too,
// after zero bytes that marksOf may mark but that are not counted.
template <typename MarksOf>
std::size_t FindMarkedByte(std::string_view bytes, std::size_t start, MarksOf marksOf) {
    // The offset in its lanes of the first marked one, which there is.
    const auto first = [](LaneMarks marks) {
        std::uint64_t halves[2];
        std::memcpy(halves, &marks, sizeof halves);
        const bool low = halves[0] != 0;
        const std::uint64_t half = low ? halves[0] : halves[1];
        const int bit = std::endian::native == std::endian::little ? std::countr_zero(half)
                                                                   : std::countl_zero(half);
        return (low ? 0 : 8) + static_cast<std::size_t>(bit / 8);
    };
    const auto any = [](LaneMarks marks) {
        std::uint64_t halves[2];
        std::memcpy(halves, &marks, sizeof halves);
        return (halves[0] | halves[1]) != 0;
    };
    std::size_t i = start;
    for (; i + sizeof(ByteLanes) <= bytes.size(); i += sizeof(ByteLanes)) {
        ByteLanes lanes;
        std::memcpy(&lanes, bytes.data() + i, sizeof lanes);
        if (const LaneMarks marks = marksOf(lanes); any(marks)) {
            return i + first(marks);
        }
    }
    if (i >= bytes.size()) {
        return bytes.size();
    }
    constexpr ByteLanes kLaneNumbers = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const std::size_t rest = bytes.size() - i;
    ByteLanes lanes{};
    std::memcpy(&lanes, bytes.data() + i, rest);
    const LaneMarks marks =
        marksOf(lanes) & (kLaneNumbers < EveryLane(static_cast<unsigned char>(rest)));
    return any(marks) ? i + first(marks) : bytes.size();
}

}  // namespace tolvanex
