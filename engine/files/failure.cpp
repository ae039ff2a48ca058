#include "failure.h"

#include <cstring>

namespace tolvanex {

void ThrowErrno(int error, const std::string& path) {
    throw Failure(std::strerror(error), path);
}

std::string Printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool c1Control = byte == 0xC2 && i + 1 < text.size() &&
                               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                               static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || c1Control) {
            shown.push_back('?');
            i += c1Control ? 1 : 0;
        } else {
            shown.push_back(text[i]);
        }
    }
    return shown;
}

}  // namespace tolvanex
