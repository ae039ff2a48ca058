// libFuzzer target for the vCard reader and the contact record builder.
//
// Each input goes three ways: written to a file and read back with ReadFileText (so the
// first-byte choice between the code page and UTF-16LE is exercised), taken directly as
// code-page text, and taken directly as UTF-16 code units. Besides crashes and sanitizer
// reports, the target stops on two broken contracts:
//   - the builder's output is whole element lines: each starts with TAB "<" and ends with
//     CR LF, and no element text holds a line feed (source lines are cut at every LF);
//   - a non-empty file whose first byte is neither 0xFF nor 0xFE reads as its own bytes.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <variant>

#include "contact_record.h"
#include "vcard_reader.h"

namespace {

// One temporary file per fuzzing process, rewritten for every input and removed at exit.
class InputFile {
  public:
    InputFile() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tolvanex-fuzz-XXXXXX.vcf").string();
        const int fd = mkstemps(pattern.data(), 4);
        if (fd < 0) {
            std::perror("mkstemps");
            std::abort();
        }
        close(fd);
        path_ = pattern;
    }
    ~InputFile() { std::remove(path_.c_str()); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::string& Write(std::string_view bytes) {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::abort();
        }
        return path_;
    }

  private:
    std::string path_;
};

void CheckElementLines(const std::string& elements) {
    std::size_t lineStart = 0;
    while (lineStart < elements.size()) {
        const std::size_t lineFeed = elements.find('\n', lineStart);
        if (lineFeed == std::string::npos || lineFeed - lineStart < 3 ||
            elements[lineFeed - 1] != '\r' || elements.compare(lineStart, 2, "\t<") != 0) {
            std::abort();
        }
        lineStart = lineFeed + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static InputFile file;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const tolvanex::SourceText read = tolvanex::ReadFileText(file.Write(bytes));
    CheckElementLines(tolvanex::BuildContactElements(read));
    if (size > 0 && data[0] != 0xFF && data[0] != 0xFE) {
        const std::string* codePageText = std::get_if<std::string>(&read);
        if (codePageText == nullptr || *codePageText != bytes) {
            std::abort();
        }
    }

    CheckElementLines(tolvanex::BuildContactElements(bytes));

    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
    CheckElementLines(tolvanex::BuildContactElements(std::u16string_view(units)));
    return 0;
}
