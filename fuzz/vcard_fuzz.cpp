// libFuzzer target for the vCard reader and the contact record builder.
//
// Each input goes three ways: written to a file and read back with ReadFileText (so the
// first-byte choice between the code page and UTF-16LE is exercised), taken directly as
// code-page text, and taken directly as UTF-16 code units. Besides crashes and sanitizer
// reports, the target stops on three broken contracts:
//   - the builder's output is whole element lines: each starts with TAB "<NAME>", ends with
//     "</NAME>" CR LF, and no element text holds a line feed (source lines are cut at every
//     LF);
//   - the record is well-formed XML apart from its encoding: element text holds no "<", no
//     "&" but in "&amp;", "&lt;", "&gt;" or a character reference to a character XML
//     allows, and no control character that XML forbids;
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

bool IsXmlCharacter(unsigned long c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The length of the reference that starts text, or 0 when it is none the record may hold.
std::size_t ReferenceLength(std::string_view text) {
    for (const std::string_view entity : {"&amp;", "&lt;", "&gt;"}) {
        if (text.substr(0, entity.size()) == entity) {
            return entity.size();
        }
    }
    if (text.substr(0, 2) != "&#") {
        return 0;
    }
    unsigned long code = 0;
    std::size_t i = 2;
    for (; i < text.size() && i < 10 && text[i] >= '0' && text[i] <= '9'; ++i) {
        code = code * 10 + static_cast<unsigned long>(text[i] - '0');
    }
    return i > 2 && i < text.size() && text[i] == ';' && IsXmlCharacter(code) ? i + 1 : 0;
}

void CheckElementText(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '&') {
            const std::size_t length = ReferenceLength(text.substr(i));
            if (length == 0) {
                std::abort();
            }
            i += length;
            continue;
        }
        if (c == '<' || (c < 0x20 && c != '\t' && c != '\r')) {
            std::abort();
        }
        ++i;
    }
}

void CheckElementLines(const std::string& elements) {
    std::size_t lineStart = 0;
    while (lineStart < elements.size()) {
        const std::size_t lineFeed = elements.find('\n', lineStart);
        if (lineFeed == std::string::npos || elements.compare(lineStart, 2, "\t<") != 0) {
            std::abort();
        }
        const std::string_view line(elements.data() + lineStart + 2, lineFeed - lineStart - 2);
        const std::size_t nameEnd = line.find('>');
        if (nameEnd == std::string_view::npos || nameEnd == 0) {
            std::abort();
        }
        const std::string_view name = line.substr(0, nameEnd);
        for (const char c : name) {
            if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
                std::abort();
            }
        }
        const std::string endTag = "</" + std::string(name) + ">\r";
        if (line.size() < nameEnd + 1 + endTag.size() ||
            line.substr(line.size() - endTag.size()) != endTag) {
            std::abort();
        }
        CheckElementText(line.substr(nameEnd + 1, line.size() - nameEnd - 1 - endTag.size()));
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
