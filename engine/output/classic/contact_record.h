#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "vcard_reader.h"

namespace tolvanex {

// The element lines of the contact record for one source text, in source line order, each
// a TAB, the start tag, the text, the end tag and CR LF. The result is in the output code
// page; "&", "<" and ">" in element text are written as entity references, and the
// characters XML forbids (C0 controls other than TAB, LF and CR; U+FFFE; U+FFFF) as
// "&#65533;".
std::string BuildContactElements(const SourceText& text);
std::string BuildContactElements(std::string_view ansiText);
std::string BuildContactElements(std::u16string_view utf16Text);

// Appends the element lines to out, sparing a copy of a large record.
void AppendContactElements(std::string& out, const SourceText& text);

// The same for a source read in pieces; stops early, with what it has appended, when a read
// fails (the reader keeps the failure). After each piece, a spill (when set) may take what
// out holds and empty it.
void AppendContactElements(std::string& out, PieceReader& reader,
                           const std::function<void(std::string& out)>& spill = {});

}  // namespace tolvanex
