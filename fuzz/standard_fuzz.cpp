// libFuzzer target for the standard reading and the two writers that build on it.
//
// Each input is read as a vCard file twice: with base64 values dropped, into contact records
// inside the standard document frame, and with base64 values kept, into xCard inside the
// xCard frame, once with the parameters elements reused from one property to the next and
// once with each written anew. Besides crashes and sanitizer reports, the target stops when
// either document is not well-formed XML (expat decides), when the two xCard documents differ
// by a byte, or when the two readings differ in anything but base64 values: the same cards,
// nested alike, with the same properties in the same order.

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

// The cards' nesting and their properties' names and parameters, one line each.
void AppendOutline(std::string& outline, const tolvanex::Card& card) {
    outline.append(std::to_string(card.parent))
        .append("@")
        .append(std::to_string(card.parentPropertyCount));
    for (const tolvanex::Property& property : card.properties) {
        outline.append(" ").append(property.group).append(".").append(property.name);
        for (const tolvanex::Parameter& parameter : property.parameters) {
            outline.append(";").append(parameter.name);
            for (const std::string& value : parameter.values) {
                outline.append(",").append(value);
            }
        }
        if (!property.base64) {
            outline.append(":").append(property.value);
        }
    }
    outline.push_back('\n');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    std::string standard(tolvanex::kStandardDocumentStart);
    std::string dropOutline;
    tolvanex::ReadCards(bytes, tolvanex::Base64Values::Drop, [&](tolvanex::Card&& card) {
        tolvanex::AppendStandardRecord(standard, card);
        AppendOutline(dropOutline, card);
    });
    standard.append(tolvanex::kStandardDocumentEnd);
    CheckWellFormed(standard, "standard");

    // The reused parameters come from one room kept across the input's cards, as a run
    // keeps it across a file's cards.
    tolvanex::XCardRoom room;
    tolvanex::XmlOut reused;
    reused.Append(tolvanex::kXCardDocumentStart);
    std::string writtenAnew(tolvanex::kXCardDocumentStart);
    std::string keepOutline;
    tolvanex::ReadCards(bytes, tolvanex::Base64Values::Keep, [&](tolvanex::Card&& card) {
        tolvanex::AppendXCard(reused, card, room, tolvanex::ParameterReuse::Reused);
        tolvanex::AppendXCard(writtenAnew, card, tolvanex::ParameterReuse::WrittenAnew);
        AppendOutline(keepOutline, card);
    });
    reused.Append(tolvanex::kXCardDocumentEnd);
    std::string xcard;
    reused.MoveTo(xcard);
    writtenAnew.append(tolvanex::kXCardDocumentEnd);
    CheckWellFormed(xcard, "xCard");
    if (xcard != writtenAnew) {
        std::fprintf(stderr, "reused parameters differ from those written anew:\n%s---\n%s",
                     xcard.c_str(), writtenAnew.c_str());
        std::abort();
    }

    if (dropOutline != keepOutline) {
        std::fprintf(stderr, "the readings differ:\n%s---\n%s", dropOutline.c_str(),
                     keepOutline.c_str());
        std::abort();
    }
    return 0;
}
