/*
 * Checks how media types are found for vCard data. A TYPE word is matched without regard to case.
 * Base64 text is sniffed from its leading bytes, and anything not recognised falls back to
 * application/octet-stream.
 */
#include <string>

#include <gtest/gtest.h>

#include "media_types.h"

namespace tolvanex {
namespace {

TEST(MediaTypeOfTypeWord, NamesTheFormatInAnyCase) {
    EXPECT_EQ(MediaTypeOfTypeWord("JPEG"), "image/jpeg");
    EXPECT_EQ(MediaTypeOfTypeWord("gif"), "image/gif");
    EXPECT_EQ(MediaTypeOfTypeWord("Wave"), "audio/wav");
    EXPECT_EQ(MediaTypeOfTypeWord("PGP"), "application/pgp-keys");
    // A word that names no format gives an empty string, not the fallback type.
    EXPECT_EQ(MediaTypeOfTypeWord("WORK"), "");
}

struct SniffCase {
    const char* name;
    const char* base64;
    const char* expected;
};

// Names the case when GoogleTest lists the tests or reports a failure.
void PrintTo(const SniffCase& c, std::ostream* out) {
    *out << c.name;
}

class Sniffing : public ::testing::TestWithParam<SniffCase> {};

TEST_P(Sniffing, TheFirstBytesShowTheMediaType) {
    EXPECT_EQ(SniffedMediaType(GetParam().base64), GetParam().expected);
}

// The lambda turns each case's name into its test name, so the names must stay unique and use only
// letters, digits or underscores. The folded case shows that spaces and line breaks inside the
// base64 do not stop the type from being found.
INSTANTIATE_TEST_SUITE_P(
    Cases, Sniffing,
    ::testing::Values(SniffCase{"Jpeg", "/9j/4AAQSkZJRgABAQ", "image/jpeg"},
                      SniffCase{"JpegFoldedWithSpaces", "  /9j/\r\n  4AAQ", "image/jpeg"},
                      SniffCase{"Png", "iVBORw0KGgoAAAANSUhEUg", "image/png"},
                      SniffCase{"Gif", "R0lGODlhAQABAIAAAP", "image/gif"},
                      SniffCase{"Bmp", "Qk02AAAAAAAAADYAAAAo", "image/bmp"},
                      SniffCase{"Wave", "UklGRiQAAABXQVZFZm10", "audio/wav"},
                      SniffCase{"WebP", "UklGRiQAAABXRUJQVlA4", "image/webp"},
                      SniffCase{"Pdf", "JVBERi0xLjQK", "application/pdf"},
                      SniffCase{"Unknown", "AAECAwQF", "application/octet-stream"},
                      SniffCase{"Empty", "", "application/octet-stream"},
                      SniffCase{"NotBase64", "%%%%", "application/octet-stream"}),
    [](const ::testing::TestParamInfo<SniffCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tolvanex
