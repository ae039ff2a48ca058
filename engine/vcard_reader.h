#pragma once

#include <string>
#include <variant>

namespace tolvanex {

// The whole content of a vCard file. A file read in the code page keeps its bytes, one
// character each (every byte round-trips); a UTF-16LE file keeps its 16-bit code units.
using SourceText = std::variant<std::string, std::u16string>;

// What an existing file of length 0 reads as. It holds no colon, so it yields no property.
inline constexpr char kEmptyFileMarker[] = "empty file";

// The whole file's bytes. Raises a Failure naming the path when it cannot be read: a path
// that does not exist, is not a regular file, or cannot be opened or read.
std::string ReadFileBytes(const std::string& path);

// Reads the whole file, with ReadFileBytes's failures. A file whose first byte is 0xFF or
// 0xFE is taken as UTF-16LE from its first byte on (a byte-order mark stays as U+FEFF; an
// odd last byte is ignored); any other file is taken in the code page.
SourceText ReadFileText(const std::string& path);

}  // namespace tolvanex
