#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "card_reader.h"
#include "standard_record.h"
#include "temp_folder.h"
#include "vcard_reader.h"

namespace tolvanex {
namespace {

using testing::TempFolder;
using testing::WriteBytes;

// A file's bytes are made in the test's own body: made at registration, they would be made in
// every process that runs any test of the program.
struct WalkCase {
    const char* name;
    std::string (*bytes)();
};

void PrintTo(const WalkCase& c, std::ostream* out) {
    *out << c.name;
}

// Cards of about a kilobyte each, up to size bytes, then the tail.
std::string Cards(std::size_t size, const std::string& note, const std::string& tail = "") {
    std::string bytes;
    for (int i = 0; bytes.size() < size; ++i) {
        bytes += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Person " + std::to_string(i) +
                 "\r\nNOTE:" + note + "\r\nEND:VCARD\r\n";
    }
    return bytes + tail;
}

std::string Records(std::string_view bytes, const std::function<void(const char*)>& walked,
                    std::size_t& count) {
    std::string out;
    count = 0;
    ReadCards(
        bytes, Base64Values::Drop,
        [&out, &count](Card&& card) {
            AppendStandardRecord(out, card);
            ++count;
        },
        walked);
    return out;
}

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Cards up to 8 MiB - 5 bytes, then a card whose value starts with the given bytes at
// 8 MiB - 1, the last byte of the first step in which the encoding is looked for, then more.
std::string AtAStepsEnd(const std::string& value) {
    std::string bytes = Cards(8 * kMiB - 40, "plain");
    bytes.resize(8 * kMiB - 5, 'y');
    return bytes + "\r\nE:" + value + "\r\nEND:VCARD\r\n" + Cards(10 * kMiB, "\xC3\xA9");
}

class WalkedReading : public ::testing::TestWithParam<WalkCase> {};

// A large file read from its mapping, with the walked pages given back, gives the cards of
// the same bytes read from memory.
TEST_P(WalkedReading, GivesTheCardsOfTheWholeFile) {
    const std::string bytes = GetParam().bytes();
    TempFolder folder;
    WriteBytes(folder / "big.vcf", bytes);
    FileBytes file(folder / "big.vcf");
    ASSERT_EQ(file.Bytes(), bytes);
    std::size_t walkedCount = 0;
    const std::string walked = Records(
        file.Bytes(), [&file](const char* done) { file.Walked(done); }, walkedCount);
    std::size_t count = 0;
    EXPECT_TRUE(walked == Records(bytes, {}, count));
    std::size_t beginLines = 0;
    for (std::size_t at = 0; (at = bytes.find("BEGIN:VCARD", at)) != std::string::npos; ++at) {
        ++beginLines;
    }
    EXPECT_EQ(walkedCount, beginLines);
    EXPECT_EQ(count, beginLines);
}

// The encoding is found in steps: a UTF-8 sequence across a step's end, and an ill-formed
// byte at it, must be judged as in one pass over the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, WalkedReading,
    ::testing::Values(WalkCase{"Utf8AcrossAStepsEnd", [] { return AtAStepsEnd("\xE2\x82\xAC"); }},
                      WalkCase{"Utf8MarkAcrossAStepsEnd",
                               [] { return "\xEF\xBB\xBF" + AtAStepsEnd("\xE2\x82\xAC"); }},
                      WalkCase{"IllFormedAtAStepsEnd",
                               [] {
                                   return AtAStepsEnd(
                                       "\xE2"
                                       "A");
                               }}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

// A value folded over many megabytes (a picture) is not held twice over while it is read:
// the reading of the cards (the walk after the one that finds the encoding) tells how far it
// has taken the file's bytes within the value, long before the card ends, whether the value
// is kept or dropped.
TEST(WalkedReading, IsToldWithinALongFoldedValue) {
    const std::string head = "BEGIN:VCARD\r\nVERSION:3.0\r\nPHOTO;ENCODING=b:";
    const std::string line(74, 'Q');
    std::string bytes = head;
    std::size_t lines = 0;
    for (; bytes.size() < 24 * kMiB; ++lines) {
        bytes += line + "\r\n ";
    }
    const std::size_t valueEnd = bytes.size();
    bytes += "Q\r\nEND:VCARD\r\n";
    for (const Base64Values base64 : {Base64Values::Keep, Base64Values::Drop}) {
        std::size_t last = 0;
        bool cardsWalk = false;
        std::size_t within = 0;
        std::size_t valueSize = 0;
        bool cardSeen = false;
        ReadCards(
            bytes, base64,
            [&](Card&& card) {
                cardSeen = true;
                valueSize = card.properties.back().value.size();
            },
            [&](const char* done) {
                const auto at = static_cast<std::size_t>(done - bytes.data());
                cardsWalk = cardsWalk || at < last;
                last = at;
                within += cardsWalk && !cardSeen && at > head.size() + kMiB && at < valueEnd - kMiB
                              ? 1
                              : 0;
            });
        const char* const name = base64 == Base64Values::Keep ? "kept" : "dropped";
        EXPECT_TRUE(cardSeen) << name;
        EXPECT_GE(within, 2u) << name;
        EXPECT_EQ(valueSize, base64 == Base64Values::Keep ? lines * line.size() + 1 : 0u) << name;
    }
}

// A value of several megabytes goes on in steps as it is written: what the record holds at a
// spill and at its end stays small, and what is handed on is the record written at once. A
// step never cuts a character or a CR LF.
TEST(StandardRecord, HandsALongValueOnInSteps) {
    // Ten bytes before the first "café & <b>" put a CR at the end of the first step.
    std::string note = "xxxxxxxxxx";
    while (note.size() < (6u << 20)) {
        note += "caf=C3=A9 & <b>=0D=0A";
    }
    const std::string bytes = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:" + std::string(3u << 20, 'f') +
                              "\r\nNOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:" + note +
                              "\r\nTEL;WORK:1\r\nEND:VCARD\r\n";
    ReadCards(bytes, Base64Values::Drop, [](Card&& card) {
        std::string whole;
        AppendStandardRecord(whole, card);
        std::string out;
        std::string handedOn;
        std::size_t mostHeld = 0;
        AppendStandardRecord(out, card, [&](std::string& records) {
            mostHeld = std::max(mostHeld, records.size());
            handedOn += records;
            records.clear();
        });
        EXPECT_TRUE(handedOn + out == whole);
        // A step of the note, escaped, and what was left of the name before it.
        EXPECT_LE(std::max(mostHeld, out.size()), std::size_t{4} << 20);
        EXPECT_GT(whole.size(), std::size_t{10} << 20);
    });
}

}  // namespace
}  // namespace tolvanex
