/*
 * Tests the vCard file readers. ReadFileText and ReadFileBytes take in a whole file, FileBytes
 * maps large files or holds streams, and PieceReader feeds AppendContactElements in pieces. Most
 * tests require that reading in pieces gives the same elements as BuildContactElements over the
 * whole text, whatever the encoding, line ends and piece boundaries. System calls are replaced
 * through sys::Current() inside a sys::ScopedCalls scope, to force open, read, mmap and fcntl
 * failures or to count scratch files. Named fifos, fed by FifoWriter, stand in for streams.
 */
#include "vcard_reader.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "contact_record.h"
#include "error_trap.h"
#include "fifo_ends.h"
#include "scratch_files.h"
#include "system_calls.h"
#include "temp_folder.h"
#include "test_helpers.h"

namespace tolvanex {
namespace {

using testing::FailureOf;
using testing::FifoWriter;
using testing::OpenCountingScratchFiles;
using testing::ScopedEnvironment;
using testing::scratchFilesOpened;
using testing::scratchFilesRefused;
using testing::TempFolder;
using testing::WriteBytes;

TEST(ReadFileText, AnEmptyFileGivesNoProperties) {
    TempFolder folder;
    WriteBytes(folder / "empty.vcf", "");
    // For an empty file ReadFileText gives the text "empty file", which holds no colon and so no
    // property, while ReadFileBytes gives nothing.
    EXPECT_EQ(ReadFileText(folder / "empty.vcf"), SourceText{std::string("empty file")});
    EXPECT_EQ(ReadFileBytes(folder / "empty.vcf"), "");
}

// ReadFileBytes does no decoding: a UTF-16 mark and an odd trailing byte come back as they were
// written.
TEST(ReadFileBytes, GivesTheFileAsItIs) {
    TempFolder folder;
    const std::string utf16(
        "\xFF\xFE"
        "F\0N\0:\0\xE9",
        9);
    WriteBytes(folder / "utf16.vcf", utf16);
    EXPECT_EQ(ReadFileBytes(folder / "utf16.vcf"), utf16);
}

// As the cases show, a first byte of FF or FE selects UTF-16 read little endian, and a leading FF
// FE is kept as U+FEFF. So FE FF 00 46 gives 0xFFFE then 0x4600, and FE 00 41 00 42 gives 0x00FE
// then 'A', dropping the odd last byte. Any other first byte, including the EF of a UTF-8 mark,
// keeps the bytes unchanged.
TEST(ReadFileText, ChoosesTheDecodingByTheFirstByte) {
    struct Case {
        const char* name;
        std::string bytes;
        SourceText expected;
    };
    const Case cases[] = {
        {"ansi", "FN:\xE9\x81\r\n", SourceText{std::string("FN:\xE9\x81\r\n")}},
        {"utf8 mark stays",
         "\xEF\xBB\xBF"
         "FN:x",
         SourceText{std::string("\xEF\xBB\xBF"
                                "FN:x")}},
        {"utf16 with mark",
         std::string("\xFF\xFE"
                     "F\0N\0:\0\xE9\0",
                     10),
         SourceText{std::u16string(u"\uFEFFFN:\u00E9")}},
        {"odd length drops the last byte",
         std::string("\xFE\x00"
                     "A\0B",
                     5),
         SourceText{std::u16string(u"\u00FEA")}},
        {"big endian read as little", std::string("\xFE\xFF\0F", 4),
         SourceText{std::u16string(u"\uFFFE\u4600")}},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        WriteBytes(folder / c.name, c.bytes);
        EXPECT_EQ(ReadFileText(folder / c.name), c.expected) << c.name;
    }
}

// The elements of a file read in pieces.
std::string PieceElements(const std::string& path) {
    PieceReader reader(path);
    std::string out;
    AppendContactElements(out, reader);
    // Every caller thereby also checks that the reader ended without a stored failure.
    EXPECT_FALSE(reader.ReadFailure());
    return out;
}

TEST(ReadFileText, SourcesInOddEncodingsGiveTheirDocumentedRecords) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string elements;
    };
    const std::string utf16NoMark("F\0N\0:\0A\0n\0n\0\r\0\n\0", 16);
    // After the mark, the unit 3D D8 is a surrogate with no partner, and the expected FN value is
    // the character reference for U+FFFD followed by the x.
    const std::string loneSurrogate("\xFF\xFE\n\0F\0N\0:\0\x3D\xD8x\0\n\0", 16);
    // A lone CR does not end a line here: "FN:A\rNOTE:n\r" gives the single FN value ANOTE, and in
    // the mixed case TEL takes the value 1EMAIL.
    const Case cases[] = {
        // Without a mark the first byte is a letter: the file is read in the code page, where
        // every other character is NUL and no property name matches.
        {"utf16 without mark", utf16NoMark, ""},
        {"utf16 lone surrogate", loneSurrogate, "\t<FN>&#65533;x</FN>\r\n"},
        {"utf16 big endian", std::string("\xFE\xFF\0F\0N\0:\0x\0\n", 12), ""},
        {"binary garbage", std::string("\x00\x01\xFF:\x7F\n:\n\x80\x00", 10), ""},
        {"lf only", "FN:A\nNOTE:n\n", "\t<FN>A</FN>\r\n\t<NOTE>n</NOTE>\r\n"},
        {"cr only", "FN:A\rNOTE:n\r", "\t<FN>ANOTE</FN>\r\n"},
        {"mixed", "FN:A\r\nTEL:1\rEMAIL:e\n",
         "\t<FN>A</FN>\r\n\t<HOME_PHONE>1EMAIL</HOME_PHONE>\r\n"},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        WriteBytes(folder / c.name, c.bytes);
        // Each case is read both whole and in pieces, and both must give the listed elements.
        EXPECT_EQ(BuildContactElements(ReadFileText(folder / c.name)), c.elements) << c.name;
        EXPECT_EQ(PieceElements(folder / c.name), c.elements) << c.name;
    }
}

std::string Utf16(std::u16string_view text) {
    std::string bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// File after file is read into the buffer that one room keeps: each reading gives its own
// file and nothing of the one before, whichever was larger.
TEST(FileBytes, GivesEachFileAloneWithARoomThatReadALargerOne) {
    TempFolder folder;
    const std::string large = "NOTE:" + std::string(100000, 'n') + "\n";
    WriteBytes(folder / "large.vcf", large);
    WriteBytes(folder / "small.vcf", "FN:A\n");
    WriteBytes(folder / "empty.vcf", "");
    // One ByteRoom serves every read below, so the small and empty files are read after the 100 KB
    // one and must still come back at their own length.
    ByteRoom room;
    const auto bytes = [&](const std::string& path) {
        // The view from Bytes() is copied into a std::string within the same full expression,
        // before the temporary FileBytes goes away.
        return std::string(FileBytes(path, nullptr, SourceKinds::Files, &room).Bytes());
    };
    EXPECT_EQ(bytes(folder / "large.vcf"), large);
    EXPECT_EQ(bytes(folder / "small.vcf"), "FN:A\n");
    EXPECT_EQ(bytes(folder / "empty.vcf"), "");
    EXPECT_EQ(bytes(folder / "large.vcf"), large);
    std::string out;
    {
        // A PieceReader on the same room, in its own scope; the small file read afterwards must
        // still come back alone.
        PieceReader reader(folder / "small.vcf", nullptr, SourceKinds::Files, {}, &room);
        AppendContactElements(out, reader);
    }
    EXPECT_EQ(out, "\t<FN>A</FN>\r\n");
    EXPECT_EQ(bytes(folder / "small.vcf"), "FN:A\n");
}

// A large stream waits in an unnamed file in the temporary folder, not in memory, and reads
// as it came; where the folder takes no such file, it is held whole. Nothing is left behind.
TEST(FileBytes, ALargeStreamWaitsInAnUnnamedFile) {
    TempFolder folder;
    TempFolder temporary;
    // TMPDIR points at a folder of its own, so the last check can see that no scratch file was
    // left there.
    const ScopedEnvironment temporaryFolder("TMPDIR", temporary.Path());
    ASSERT_EQ(::mkfifo((folder / "cards.vcf").c_str(), 0600), 0);
    const std::string card = "BEGIN:VCARD\nFN:" + std::string(1000, 'n') + "\nEND:VCARD\n";
    std::string bytes;
    // Cards of about 1 KB are repeated until the data passes 20 MiB (20 << 20 bytes).
    while (bytes.size() < (std::size_t{20} << 20)) {
        bytes += card;
    }
    sys::ScopedCalls restore;
    sys::Current().open = OpenCountingScratchFiles;
    // With refused false, exactly one scratch file must be opened. With it true, none is, and the
    // stream must still read back whole.
    for (const bool refused : {false, true}) {
        scratchFilesRefused = refused;
        scratchFilesOpened = 0;
        const FifoWriter writer(folder / "cards.vcf", bytes);
        const FileBytes read(folder / "cards.vcf", nullptr, SourceKinds::Streams);
        EXPECT_TRUE(read.Bytes() == bytes) << refused;
        EXPECT_EQ(scratchFilesOpened, refused ? 0 : 1);
    }
    // Reset so that later tests are not refused scratch files.
    scratchFilesRefused = false;
    EXPECT_TRUE(std::filesystem::is_empty(temporary.Path()));
}

// A large file is mapped; cut short while it is read, it reads as zeros past its new end
// and tells that it shrank, where it used to end the program with SIGBUS.
TEST(FileBytes, AMappedFileThatShrinksIsToldAndEndsNothing) {
    TempFolder folder;
    const std::string card = "BEGIN:VCARD\nFN:" + std::string(1000, 'n') + "\nEND:VCARD\n";
    std::string bytes;
    while (bytes.size() < (std::size_t{20} << 20)) {
        bytes += card;
    }
    WriteBytes(folder / "big.vcf", bytes);
    // whole is read completely before the cut and serves as the comparison for Shrank.
    FileBytes whole(folder / "big.vcf");
    EXPECT_TRUE(whole.Bytes() == bytes);
    EXPECT_FALSE(whole.Shrank());

    FileBytes cut(folder / "big.vcf");
    // The file is cut after cut is constructed but before its bytes are looked at.
    ASSERT_EQ(::truncate((folder / "big.vcf").c_str(), 4096), 0);
    const std::string_view seen = cut.Bytes();
    EXPECT_EQ(seen.size(), bytes.size());
    EXPECT_EQ(seen.substr(0, 4096), std::string_view(bytes).substr(0, 4096));
    // Every byte from offset 8192 to the end must be zero. The bytes between the new end at 4096
    // and 8192 are not checked.
    EXPECT_EQ(std::count(seen.begin() + 8192, seen.end(), '\0'),
              static_cast<std::ptrdiff_t>(seen.size() - 8192));
    EXPECT_TRUE(cut.Shrank());
    // Shrank belongs to each FileBytes alone: whole, read before the cut, still reports no shrink.
    EXPECT_FALSE(whole.Shrank());
}

// Files of several pieces, their lines and code units cut at every place a piece can end,
// give the record of the file read whole.
TEST(PieceReader, GivesTheRecordOfTheWholeFile) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string lines;
    std::u16string units = u"\uFEFF";
    // Lines are added until the code-page text passes 5 MiB. Each line carries i % 97 extra x's
    // and every fifth ends in CR LF, so piece boundaries fall at many positions within lines and
    // between CR and LF.
    for (int i = 0; lines.size() < (5u << 20); ++i) {
        const std::string line =
            "FN:" + std::to_string(i) + std::string(i % 97, 'x') + (i % 5 == 0 ? "\r\n" : "\n");
        lines += line;
        // The UTF-16 text grows alongside, with a varying run of U+0161 on each line.
        units += u"EMAIL:\u00E9" + std::u16string(i % 89, u'\u0161') + u"\n";
    }
    // One byte appended to the UTF-16 bytes makes an odd length, whose last byte the reader drops.
    // The long-lines case has values of 3 MiB and 5 MiB, longer than a single piece.
    const Case cases[] = {
        {"code page", lines},
        {"no last line end", lines + "TEL:9"},
        {"utf16", Utf16(units)},
        {"utf16 odd length", Utf16(units) + "F"},
        {"long lines", "NOTE:" + std::string(3u << 20, 'n') + "\nFN:a\n" +
                           std::string(5u << 20, ':') + "\nTITLE:t"},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        WriteBytes(folder / c.name, c.bytes);
        const std::string whole = BuildContactElements(ReadFileText(folder / c.name));
        // Requiring more than 10 bytes makes sure the case produced elements, so two empty results
        // cannot pass.
        EXPECT_GT(whole.size(), 10u) << c.name;
        // EXPECT_TRUE over == keeps a failure from printing both multi-megabyte strings.
        EXPECT_TRUE(PieceElements(folder / c.name) == whole) << c.name;
    }
}

// A value of several megabytes on one line goes on to the document in steps as it is
// written: what the records hold at a spill and at their end stays small, and the records
// handed on are those of the file read whole.
TEST(PieceReader, HandsALongValueOnInSteps) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Around a 3 MiB run, the note mixes quoted-printable soft breaks, encoded line breaks, markup
    // that needs escaping and bytes that need replacing, so each must come out right when the
    // value is split across spills.
    const std::string noteLine = "NOTE;QUOTED-PRINTABLE: =0D=0A= a=0D=0A=b & <c> \xEF\xBF\xBE" +
                                 std::string(3u << 20, 'n') + "=0D=0A=0D=0A= \xC3\xA9=0D=0A=  \r\n";
    std::u16string units = u"\uFEFFNOTE:" + std::u16string(3u << 20, u'\u00E9') + u"\r\n";
    units += u"FN:" + std::u16string(3u << 20, u'x') + u"\n";
    const Case cases[] = {
        {"note", "FN:a\r\n" + noteLine + "TEL:1\r\n"},
        {"photo", "PHOTO;ENCODING=b:" + std::string(3u << 20, 'Q') +
                      "\nURL:" + std::string(3u << 20, 'u') + "\n"},
        {"every value", "FN:" + std::string(3u << 20, 'f') + "\nADR;WORK:;;" +
                            std::string(3u << 20, 's') + "=0D;x\n"},
        {"utf16", Utf16(units)},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        WriteBytes(folder / c.name, c.bytes);
        PieceReader reader(folder / c.name);
        std::string out;
        std::string handedOn;
        std::size_t mostHeld = 0;
        // The spill callback notes the largest size records reaches, moves the text into handedOn
        // and clears records; the clearing is what lets the held size stay small.
        AppendContactElements(out, reader, [&](std::string& records) {
            mostHeld = std::max(mostHeld, records.size());
            handedOn += records;
            records.clear();
        });
        // Spilled text comes first in the document, followed by what was left in out at the end.
        EXPECT_TRUE(handedOn + out == BuildContactElements(ReadFileText(folder / c.name)))
            << c.name;
        // Neither any spill nor the final remainder may pass 2 MiB, though each value is 3 MiB.
        EXPECT_LE(std::max(mostHeld, out.size()), std::size_t{2} << 20) << c.name;
    }
}

// A stream whose line outgrows the longest a stream may send is reported, naming it, once
// that much is read; lines up to that length, and any line of a file, are read.
TEST(PieceReader, ReportsAStreamLineOverTheLongest) {
    struct Case {
        const char* name;
        std::string bytes;
        SourceKinds kinds;
        const char* failure;
    };
    // endless has no line end and passes the 4 MiB limit set below. The first line of ended is 5 +
    // (4 MiB − 7) + 1 = 4 MiB − 1 bytes with its LF, just under the limit, followed by FN:a.
    const std::string endless = "NOTE:" + std::string(6u << 20, 'n');
    const std::string ended = "NOTE:" + std::string((4u << 20) - 7, 'n') + "\nFN:a\n";
    const Case cases[] = {
        {"endless", endless, SourceKinds::Streams,
         "A line of the stream is longer than 1 GiB (no line end?): "},
        {"utf16 endless", "\xFF\xFE" + endless, SourceKinds::Streams,
         "A line of the stream is longer than 1 GiB (no line end?): "},
        {"ended", ended, SourceKinds::Streams, nullptr},
        {"file", endless, SourceKinds::Files, nullptr},
    };
    // The stream's writer may still be writing when its reader gives up.
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    // The earlier SIGPIPE action is saved, and put back after the loop.
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGPIPE, &ignored, &before), 0);
    TempFolder folder;
    for (const Case& c : cases) {
        const std::string path = folder / c.name;
        std::optional<FifoWriter> writer;
        if (c.kinds == SourceKinds::Streams) {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            writer.emplace(path, c.bytes);
        } else {
            WriteBytes(path, c.bytes);
        }
        PieceReader reader(path, nullptr, c.kinds);
        // The limit is lowered to 4 MiB so that little data needs to be sent; the expected message
        // still says 1 GiB.
        reader.LimitStreamLines(std::size_t{4} << 20);
        std::string out;
        AppendContactElements(out, reader);
        if (c.failure != nullptr) {
            ASSERT_TRUE(reader.ReadFailure()) << c.name;
            EXPECT_EQ(FailureOf([&] { std::rethrow_exception(reader.ReadFailure()); }),
                      c.failure + path);
        } else {
            EXPECT_FALSE(reader.ReadFailure()) << c.name;
            // For the file, a 6 MiB value plus the 7-byte "\t<NOTE>" and 9-byte "</NOTE>\r\n"
            // gives 6 MiB + 16. For ended, (4 MiB − 7) + 16 plus 13 for "\t<FN>a</FN>\r\n" gives 4
            // MiB + 22.
            EXPECT_EQ(out.size(), c.kinds == SourceKinds::Files ? (6u << 20) + 16 : (4u << 20) + 22)
                << c.name;
        }
    }
    ::sigaction(SIGPIPE, &before, nullptr);
}

TEST(PieceReader, KeepsAFailedReadAndEndsThePieces) {
    TempFolder folder;
    const std::string path = folder / "a.vcf";
    // Three MiB of empty lines push TITLE beyond the first read, so the failing second read is
    // needed to reach it.
    WriteBytes(path, "FN:A\n" + std::string(3u << 20, '\n') + "TITLE:T\n");
    sys::ScopedCalls restore;
    // The first read succeeds, every later one fails.
    static int reads = 0;
    reads = 0;
    sys::Current().read = [](int fd, void* buffer, size_t size) -> ssize_t {
        if (reads++ == 0) {
            return ::read(fd, buffer, size);
        }
        errno = EIO;
        return -1;
    };
    PieceReader reader(path);
    std::string out;
    AppendContactElements(out, reader);
    // What arrived before the failure is still turned into elements, and the kept failure carries
    // the error text and the path.
    EXPECT_EQ(out, "\t<FN>A</FN>\r\n");
    ASSERT_TRUE(reader.ReadFailure());
    EXPECT_EQ(FailureOf([&] { std::rethrow_exception(reader.ReadFailure()); }),
              "Input/output error: " + path);
}

// Both readings refuse alike, naming the file.
TEST(ReadFileText, RefusesWhatIsMissingOrNotARegularFileWithoutBlocking) {
    TempFolder folder;
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string failure;
    };
    // The empty path gives the error text with nothing after it; the others end with their path.
    const Case cases[] = {
        {folder / "missing.vcf", "No such file or directory: " + folder / "missing.vcf"},
        {"", "No such file or directory"},
        {folder.Path(), "Is a directory: " + folder.Path()},
        {folder / "pipe", "Not a regular file: " + folder / "pipe"},
        {"/dev/zero", "Not a regular file: /dev/zero"},
    };
    for (const Case& c : cases) {
        // All three readers must fail alike; a fifo and /dev/zero are refused rather than read.
        EXPECT_EQ(FailureOf([&] { ReadFileText(c.path); }), c.failure);
        EXPECT_EQ(FailureOf([&] { ReadFileBytes(c.path); }), c.failure);
        EXPECT_EQ(FailureOf([&] { PieceReader reader(c.path); }), c.failure);
    }
}

TEST(ReadFileText, ReportsAFileThatCannotBeOpenedOrRead) {
    TempFolder folder;
    const std::string path = folder / "a.vcf";
    WriteBytes(path, "FN:A\n");
    {
        sys::ScopedCalls restore;
        // The error text for EACCES leads the message, followed by the path.
        sys::Current().open = [](const char*, int, mode_t) -> int {
            errno = EACCES;
            return -1;
        };
        EXPECT_EQ(FailureOf([&] { ReadFileText(path); }), "Permission denied: " + path);
    }
    {
        sys::ScopedCalls restore;
        sys::Current().read = [](int, void*, size_t) -> ssize_t {
            errno = EIO;
            return -1;
        };
        EXPECT_EQ(FailureOf([&] { ReadFileBytes(path); }), "Input/output error: " + path);
    }
}

// A large file that cannot be mapped, and standard input that cannot be taken over, are
// reported with their paths.
TEST(FileBytes, ReportsAMappingOrADescriptorThatTheSystemRefuses) {
    TempFolder folder;
    const std::string path = folder / "large.vcf";
    WriteBytes(path, "");
    // An empty file extended to 32 MiB by truncate, so the read goes through the replaced mmap.
    ASSERT_EQ(::truncate(path.c_str(), std::int64_t{32} << 20), 0);
    sys::ScopedCalls restore;
    sys::Current().mmap = [](void*, size_t, int, int, int, off_t) -> void* {
        errno = ENOMEM;
        return MAP_FAILED;
    };
    EXPECT_EQ(FailureOf([&] { FileBytes bytes(path); }), "Cannot allocate memory: " + path);

    // For standard input read as a stream, the replaced fcntl fails with EMFILE, and that is the
    // failure reported.
    sys::Current().fcntl = [](int, int, int) -> int {
        errno = EMFILE;
        return -1;
    };
    EXPECT_EQ(FailureOf([] { FileBytes bytes(kStandardInputPath, nullptr, SourceKinds::Streams); }),
              std::string("Too many open files: ") + kStandardInputPath);
}

TEST(ReadFileText, ReadsAHundredMegabyteLine) {
    TempFolder folder;
    // A 100 MiB X-BLOB line yields no element, so only the FN after it must appear, whether the
    // file is read whole or in pieces.
    std::string big = "X-BLOB:" + std::string(100 * 1024 * 1024, 'a') + "\nFN:after\n";
    WriteBytes(folder / "big.vcf", big);
    const SourceText text = ReadFileText(folder / "big.vcf");
    // The whole file comes back as code-page text of its full length.
    EXPECT_EQ(std::get<std::string>(text).size(), big.size());
    EXPECT_EQ(BuildContactElements(text), "\t<FN>after</FN>\r\n");
    EXPECT_EQ(PieceElements(folder / "big.vcf"), "\t<FN>after</FN>\r\n");
}

}  // namespace
}  // namespace tolvanex
