#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tolvanex {

// The scrambling that keeps the recorded sample list from being read at a glance. It is no
// protection: it only shifts each byte by the byte of the key at the same position (the key
// repeating), within the codes 1 to 255, so both directions keep the text's length.
//
// A byte 0 cannot be carried by that arithmetic (it would come back as 255), and paths never
// hold one; it passes through unchanged, still using up its key byte, so every byte value
// round-trips. No other byte ever becomes 0.
//
// yield lets the window process pending events; it is called once per byte and may be empty.
// A non-empty text with an empty key raises a Failure.
std::string EncodeText(std::string_view text, std::string_view key,
                       const std::function<void()>& yield);
std::string DecodeText(std::string_view text, std::string_view key,
                       const std::function<void()>& yield);

}  // namespace tolvanex
