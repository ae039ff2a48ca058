#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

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

// The offset of the first byte from start on whose lane a MarksOf marks, or bytes.size()
// when there is none. Bytes are looked at sixteen at a time, the last of a text of sixteen or
// more among the sixteen that end it; a shorter text is looked at byte after byte, in a table
// made once from MarksOf, which therefore holds no state.
template <typename MarksOf>
std::size_t FindMarkedByte(std::string_view bytes, std::size_t start) {
    static_assert(std::is_empty_v<MarksOf>);
    constexpr std::size_t kLanes = sizeof(ByteLanes);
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
    const auto marksAt = [&bytes](std::size_t at) {
        ByteLanes lanes;
        std::memcpy(&lanes, bytes.data() + at, sizeof lanes);
        return MarksOf()(lanes);
    };
    std::size_t i = start;
    for (; i + kLanes <= bytes.size(); i += kLanes) {
        if (const LaneMarks marks = marksAt(i); any(marks)) {
            return i + first(marks);
        }
    }
    if (i < bytes.size() && bytes.size() >= kLanes) {
        // The lanes of the bytes before i are not counted.
        constexpr ByteLanes kLaneNumbers = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        const std::size_t from = bytes.size() - kLanes;
        const LaneMarks marks =
            marksAt(from) & (kLaneNumbers >= EveryLane(static_cast<unsigned char>(i - from)));
        return any(marks) ? from + first(marks) : bytes.size();
    }
    static const std::array<bool, 256> kMarked = [] {
        std::array<bool, 256> marked{};
        for (std::size_t byte = 0; byte < marked.size(); ++byte) {
            marked[byte] = MarksOf()(EveryLane(static_cast<unsigned char>(byte)))[0] != 0;
        }
        return marked;
    }();
    while (i < bytes.size() && !kMarked[static_cast<unsigned char>(bytes[i])]) {
        ++i;
    }
    return i;
}

}  // namespace tolvanex
