// libFuzzer target for the standard reading and the two writers that build on it.
//
// Each input is read as a vCard file twice: with base64 values dropped, into contact records
// inside the standard document frame, and with base64 values kept, into xCard inside the
// xCard frame. Besides crashes and sanitizer reports, the target stops when either document
// is not well-formed XML (expat decides), or when the two readings see a different number of
// cards.

#include <expat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "card_reader.h"
#include "standard_record.h"
#include "xcard_writer.h"

namespace {

void CheckWellFormed(const std::string& document, const char* what) {
    XML_Parser parser = XML_ParserCreate("UTF-8");
    const bool wellFormed = XML_Parse(parser, document.data(), static_cast<int>(document.size()),
                                      XML_TRUE) != XML_STATUS_ERROR;
    if (!wellFormed) {
        std::fprintf(stderr, "%s document is not well-formed: %s at line %lu\n", what,
                     XML_ErrorString(XML_GetErrorCode(parser)),
                     static_cast<unsigned long>(XML_GetCurrentLineNumber(parser)));
    }
    XML_ParserFree(parser);
    if (!wellFormed) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    std::string standard(tolvanex::kStandardDocumentStart);
    std::size_t standardCards = 0;
    tolvanex::ReadCards(bytes, tolvanex::Base64Values::Drop, [&](tolvanex::Card&& card) {
        tolvanex::AppendStandardRecord(standard, card);
        ++standardCards;
    });
    standard.append(tolvanex::kStandardDocumentEnd);
    CheckWellFormed(standard, "standard");

    std::string xcard(tolvanex::kXCardDocumentStart);
    std::size_t xcardCards = 0;
    tolvanex::ReadCards(bytes, tolvanex::Base64Values::Keep, [&](tolvanex::Card&& card) {
        tolvanex::AppendXCard(xcard, card);
        ++xcardCards;
    });
    xcard.append(tolvanex::kXCardDocumentEnd);
    CheckWellFormed(xcard, "xCard");

    if (standardCards != xcardCards) {
        std::abort();
    }
    return 0;
}
