// Calls into ICU (a Windows-1253 conversion, which needs ICU's data), libxml2 and libxslt
// with libexslt (a stylesheet using an EXSLT function), and prints what came out.
#include <libexslt/exslt.h>
#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xsltutils.h>
#include <unicode/ucnv.h>
#include <unicode/uversion.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {
const char document[] = "<card><fn>Ann Smith</fn></card>";
const char stylesheet[] =
    "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'"
    " xmlns:str='http://exslt.org/strings' extension-element-prefixes='str'>"
    "<xsl:output method='text'/>"
    "<xsl:template match='/'><xsl:value-of select='str:padding(2, \"*\")'/>"
    "<xsl:value-of select='card/fn'/></xsl:template>"
    "</xsl:stylesheet>";
}  // namespace

int main() {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* greek = ucnv_open("windows-1253", &status);
    UChar text[8] = {};
    const char alpha[] = "\xE1\xE2";
    const int32_t units = ucnv_toUChars(greek, text, 8, alpha, 2, &status);
    ucnv_close(greek);
    if (U_FAILURE(status) || units != 2 || text[0] != 0x03B1 || text[1] != 0x03B2) {
        std::printf("ICU: %s\n", u_errorName(status));
        return 1;
    }
    std::printf("ICU %s: windows-1253 E1 E2 is U+%04X U+%04X\n", U_ICU_VERSION, text[0], text[1]);

    exsltRegisterAll();
    xmlDocPtr source = xmlReadMemory(document, sizeof document - 1, "card.xml", nullptr, 0);
    xmlDocPtr styleDocument =
        xmlReadMemory(stylesheet, sizeof stylesheet - 1, "check.xsl", nullptr, 0);
    xsltStylesheetPtr style = styleDocument ? xsltParseStylesheetDoc(styleDocument) : nullptr;
    xmlDocPtr result = style && source ? xsltApplyStylesheet(style, source, nullptr) : nullptr;
    xmlChar* bytes = nullptr;
    int length = 0;
    if (!result || xsltSaveResultToString(&bytes, &length, result, style) != 0) {
        std::printf("libxslt: the transformation failed\n");
        return 1;
    }
    std::printf("libxml2 %s, libxslt %s: %.*s\n", xmlParserVersion, xsltEngineVersion, length,
                reinterpret_cast<const char*>(bytes));
    const bool expected =
        std::string(reinterpret_cast<const char*>(bytes), length) == "**Ann Smith";
    xmlFree(bytes);
    xmlFreeDoc(result);
    xsltFreeStylesheet(style);
    xmlFreeDoc(source);
    xsltCleanupGlobals();
    xmlCleanupParser();
    return expected ? 0 : 1;
}
