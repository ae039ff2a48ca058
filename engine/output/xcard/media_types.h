#pragma once

#include <string_view>

namespace tolvanex {

// The media type that a vCard 2.1 or 3.0 type word names for a picture, sound or key
// ("JPEG" is image/jpeg, any case; a word that already is a media type, such as
// "image/png", is itself lower-cased by the caller), or empty when the word names none.
std::string_view MediaTypeOfTypeWord(std::string_view word);

// The media type that the first bytes of base64-encoded data show (JPEG, PNG, GIF, BMP,
// TIFF, WebP, WAVE, Ogg, MP3, AIFF, PDF, OpenPGP armour), or "application/octet-stream".
std::string_view SniffedMediaType(std::string_view base64Text);

}  // namespace tolvanex
