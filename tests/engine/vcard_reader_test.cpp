#include "vcard_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "contact_record.h"
#include "error_trap.h"
#include "system_calls.h"
#include "temp_folder.h"

namespace tolvanex {
namespace {

using testing::TempFolder;
using testing::WriteBytes;

TEST(ReadFileText, MissingAndEmptyFilesGiveNoProperties) {
    TempFolder folder;
    EXPECT_EQ(ReadFileText(folder / "missing.vcf"), SourceText{std::string()});
    EXPECT_EQ(ReadFileText(""), SourceText{std::string()});
    WriteBytes(folder / "empty.vcf", "");
    EXPECT_EQ(ReadFileText(folder / "empty.vcf"), SourceText{std::string("empty file")});
}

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

TEST(ReadFileText, SourcesInOddEncodingsGiveTheirDocumentedRecords) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string elements;
    };
    const std::string utf16NoMark("F\0N\0:\0A\0n\0n\0\r\0\n\0", 16);
    const std::string loneSurrogate("\xFF\xFE\n\0F\0N\0:\0\x3D\xD8x\0\n\0", 16);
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
        EXPECT_EQ(BuildContactElements(ReadFileText(folder / c.name)), c.elements) << c.name;
    }
}

TEST(ReadFileText, RefusesWhatIsNotARegularFileWithoutBlocking) {
    TempFolder folder;
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char* description;
    };
    const Case cases[] = {
        {folder.Path(), "Is a directory"},
        {folder / "pipe", "Not a regular file"},
        {"/dev/zero", "Not a regular file"},
    };
    for (const Case& c : cases) {
        try {
            ReadFileText(c.path);
            ADD_FAILURE() << c.path << " was read";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), c.description) << c.path;
        }
    }
}

TEST(ReadFileText, ReportsAFileThatCannotBeOpenedOrRead) {
    TempFolder folder;
    WriteBytes(folder / "a.vcf", "FN:A\n");
    const auto expectFailure = [&](const char* description) {
        try {
            ReadFileText(folder / "a.vcf");
            ADD_FAILURE() << "read although " << description;
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), description);
        }
    };
    {
        sys::ScopedCalls restore;
        sys::Current().open = [](const char*, int, mode_t) -> int {
            errno = EACCES;
            return -1;
        };
        expectFailure("Permission denied");
    }
    {
        sys::ScopedCalls restore;
        sys::Current().read = [](int, void*, size_t) -> ssize_t {
            errno = EIO;
            return -1;
        };
        expectFailure("Input/output error");
    }
}

TEST(ReadFileText, ReadsAHundredMegabyteLine) {
    TempFolder folder;
    std::string big = "X-BLOB:" + std::string(100 * 1024 * 1024, 'a') + "\nFN:after\n";
    WriteBytes(folder / "big.vcf", big);
    const SourceText text = ReadFileText(folder / "big.vcf");
    EXPECT_EQ(std::get<std::string>(text).size(), big.size());
    EXPECT_EQ(BuildContactElements(text), "\t<FN>after</FN>\r\n");
}

}  // namespace
}  // namespace tolvanex
