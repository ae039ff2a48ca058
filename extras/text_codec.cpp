/*
 * Scrambles and unscrambles bytes with a repeating key. Transform walks the text, calls yield
 * before each byte, and steps cyclically through the key. It applies the given shift to every
 * non-zero byte. The two public functions supply opposite shifts within 1 to 255.
 */
#include "text_codec.h"

#include "error_trap.h"

namespace tolvanex {
namespace {

template <typename Shift>
std::string Transform(std::string_view text, std::string_view key,
                      const std::function<void()>& yield, Shift shift) {
    // An empty key would make the modulo below divide by zero, so it is refused unless there is
    // nothing to process.
    if (!text.empty() && key.empty()) {
        throw Failure("Invalid procedure call or argument");
    }
    std::string result;
    result.reserve(text.size());
    std::size_t position = 0;
    for (const char c : text) {
        if (yield) {
            yield();
        }
        const int code = static_cast<unsigned char>(c);
        const int keyCode = static_cast<unsigned char>(key[position]);
        // The key position advances for a zero byte too, so both directions stay aligned on the
        // same key bytes.
        position = (position + 1) % key.size();
        result.push_back(static_cast<char>(code == 0 ? 0 : shift(code, keyCode)));
    }
    return result;
}

}  // namespace

// The wrap is by 255, not 256: results stay within 1 to 255, so none of them is a NUL.
std::string EncodeText(std::string_view text, std::string_view key,
                       const std::function<void()>& yield) {
    return Transform(text, key, yield, [](int code, int keyCode) {
        const int shifted = code + keyCode;
        // Example: code 200 with key byte 100 gives 300, wrapped to 45; decoding gives 45 minus
        // 100, which is -55, and plus 255 gives 200 again.
        return shifted > 255 ? shifted - 255 : shifted;
    });
}

std::string DecodeText(std::string_view text, std::string_view key,
                       const std::function<void()>& yield) {
    return Transform(text, key, yield, [](int code, int keyCode) {
        const int shifted = code - keyCode;
        return shifted < 1 ? shifted + 255 : shifted;
    });
}

}  // namespace tolvanex
