#include <cerrno>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "error_trap.h"
#include "stylesheet.h"
#include "system_calls.h"
#include "temp_folder.h"
#include "test_helpers.h"

namespace tolvanex {
namespace {

using testing::FailureOf;
using testing::TempFolder;
using testing::WriteBytes;

constexpr char kXCard[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<vcards xmlns=\"urn:ietf:params:xml:ns:vcard-4.0\">\n"
    "  <vcard><fn><text>Ann</text></fn></vcard>\n"
    "</vcards>\n";

// A stylesheet whose first line is the xsl:stylesheet element, so the line of the BODY's
// first element is 2.
std::string Stylesheet(const std::string& body) {
    return "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
           "xmlns:v=\"urn:ietf:params:xml:ns:vcard-4.0\" "
           "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\">\n" +
           body + "\n</xsl:stylesheet>\n";
}

// The whole document that the stylesheet writes.
std::string Applied(const formats::Stylesheet& stylesheet, std::string_view xcard) {
    std::string written;
    stylesheet.Apply(xcard, [&written](std::string_view piece) { written.append(piece); });
    return written;
}

struct ExtensionCase {
    const char* name;
    const char* output;
    const char* extension;
};

class StylesheetExtension : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(StylesheetExtension, FollowsItsOutputMethodAndMediaType) {
    TempFolder folder;
    WriteBytes(folder / "f.xsl", Stylesheet(GetParam().output));
    EXPECT_EQ(formats::Stylesheet::Load(folder / "f.xsl")->Extension(), GetParam().extension);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, StylesheetExtension,
    ::testing::Values(ExtensionCase{"None", "", ".xml"},
                      ExtensionCase{"Xml", "<xsl:output method=\"xml\"/>", ".xml"},
                      ExtensionCase{"Html", "<xsl:output method=\"html\"/>", ".html"},
                      ExtensionCase{"Csv", "<xsl:output method=\"text\" media-type=\"text/csv\"/>",
                                    ".csv"},
                      ExtensionCase{"Text", "<xsl:output method=\"text\"/>", ".txt"}),
    [](const ::testing::TestParamInfo<ExtensionCase>& info) { return info.param.name; });

TEST(Stylesheet, TransformsWithWhatItIncludesFromBesideIt) {
    TempFolder folder;
    WriteBytes(folder / "part.xsl",
               Stylesheet("<xsl:template match=\"v:fn\">[<xsl:value-of select=\".\"/>]"
                          "</xsl:template>"));
    WriteBytes(folder / "f.xsl", Stylesheet("<xsl:include href=\"part.xsl\"/>\n"
                                            "<xsl:output method=\"text\"/>"));
    // The white space that lays out the xCard document is not part of it.
    EXPECT_EQ(Applied(*formats::Stylesheet::Load(folder / "f.xsl"), kXCard), "[Ann]");
}

// The threads of this process, as the system lists them.
std::size_t ThreadsOfThisProcess() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// A run left before it is finished, with none, some or all of its parts, stops reading: no
// thread of it outlives it, and the stylesheet goes on transforming whole documents.
TEST(Stylesheet, LeavesARunThatIsNotFinished) {
    TempFolder folder;
    WriteBytes(folder / "f.xsl", Stylesheet("<xsl:output method=\"text\"/>"));
    const auto stylesheet = formats::Stylesheet::Load(folder / "f.xsl");
    const std::string document = kXCard;
    const std::size_t threads = ThreadsOfThisProcess();
    for (const std::size_t parts : {0, 1, 4}) {
        {
            const std::unique_ptr<DocumentTransform::Run> run = stylesheet->Start();
            for (std::size_t part = 0; part < parts; ++part) {
                run->Add(document.substr(part * 40, 40));
            }
        }
        EXPECT_EQ(ThreadsOfThisProcess(), threads) << parts << " parts";
    }
    const std::unique_ptr<DocumentTransform::Run> run = stylesheet->Start();
    run->Add(std::string(document));
    std::string written;
    run->Finish([&written](std::string_view piece) { written.append(piece); });
    EXPECT_EQ(written, "Ann");
}

// A failure of the sink ends the writing and is raised as it was.
TEST(Stylesheet, RaisesTheFailureOfWhatItWritesTo) {
    TempFolder folder;
    WriteBytes(folder / "f.xsl", Stylesheet("<xsl:output method=\"text\"/>"));
    int calls = 0;
    try {
        formats::Stylesheet::Load(folder / "f.xsl")->Apply(kXCard, [&calls](std::string_view) {
            ++calls;
            throw Failure("No space left on device", "out.txt");
        });
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(std::string(failure.what()), "No space left on device: out.txt");
    }
    EXPECT_EQ(calls, 1);
}

struct FailureCase {
    const char* name;
    // The body and the description, with FOLDER standing for the test's folder.
    std::string body;
    std::string description;
    bool atLoad;
    // Put before the stylesheet's element, on its first line.
    std::string doctype = "";
};

class StylesheetFailure : public ::testing::TestWithParam<FailureCase> {};

// Each failure names the stylesheet and libxslt's line, and nothing is written.
TEST_P(StylesheetFailure, IsReportedWithTheStylesheetAndItsLine) {
    TempFolder folder;
    const std::string real = std::filesystem::canonical(folder.Path()).string();
    const auto placed = [&real](std::string text) {
        for (std::size_t at; (at = text.find("FOLDER")) != std::string::npos;) {
            text.replace(at, 6, real);
        }
        return text;
    };
    std::filesystem::create_directory(folder / "sub");
    std::filesystem::create_directory(folder / "sub-other");
    WriteBytes(folder / "secret.xml", "<secret>outside</secret>");
    WriteBytes(folder / "outside.dtd", "<!ENTITY s \"outside\">");
    // A stylesheet that would compile, in a folder whose name starts as the stylesheet's does.
    WriteBytes(folder / "sub-other/part.xsl", Stylesheet(""));
    // A document beside the stylesheet that takes in a file from outside its folder.
    WriteBytes(folder / "sub/beside.xml",
               "<!DOCTYPE d [<!ENTITY s SYSTEM \"../secret.xml\">]>\n<d>&s;</d>");
    WriteBytes(folder / "sub/f.xsl",
               placed(GetParam().doctype) + Stylesheet(placed(GetParam().body)));
    const std::string expected = placed(GetParam().description);
    try {
        const auto stylesheet = formats::Stylesheet::Load(folder / "sub/f.xsl");
        EXPECT_FALSE(GetParam().atLoad);
        const std::string written = Applied(*stylesheet, kXCard);
        ADD_FAILURE() << "no failure: " << written;
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Path(), folder / "sub/f.xsl");
        EXPECT_EQ(failure.Description(), expected);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "sub/written.txt"));
}

const std::string kRefused = "is not allowed: a stylesheet reads only files in its own folder";
const std::string kNetwork = "is not allowed: a stylesheet does not read from the network";

INSTANTIATE_TEST_SUITE_P(
    Cases, StylesheetFailure,
    ::testing::Values(
        FailureCase{"DoesNotCompile",
                    "<xsl:template match=\"/\">\n<xsl:value-of select=\"1 +\"/>"
                    "</xsl:template>",
                    "Stylesheet error at line 3: xsl:value-of : could not compile select "
                    "expression '1 +'",
                    true},
        FailureCase{"NotWellFormed", "<xsl:template match=\"/\">",
                    "Stylesheet error at line 3: Opening and ending tag mismatch: template line "
                    "2 and stylesheet",
                    true},
        FailureCase{"IncludesFromAnotherFolder", "<xsl:include href=\"../secret.xml\"/>",
                    "Stylesheet error at line 2: reading FOLDER/secret.xml " + kRefused, true},
        FailureCase{
            "IncludesFromAFolderNamedAlike", "<xsl:include href=\"../sub-other/part.xsl\"/>",
            "Stylesheet error at line 2: reading FOLDER/sub-other/part.xsl " + kRefused, true},
        FailureCase{"ImportsFromTheNetwork", "<xsl:import href=\"http://127.0.0.1:9/x.xsl\"/>",
                    "Stylesheet error: reading http://127.0.0.1:9/x.xsl " + kNetwork, true},
        FailureCase{"DeclaresAnEntityFromAnotherFolder",
                    "<xsl:template match=\"/\">&s;</xsl:template>",
                    "Stylesheet error: reading file://FOLDER/secret.xml " + kRefused, true,
                    "<!DOCTYPE xsl:stylesheet [<!ENTITY s SYSTEM \"file://FOLDER/secret.xml\">]>"},
        FailureCase{"LoadsADocumentTypeFromAnotherFolder",
                    "<xsl:template match=\"/\">&s;</xsl:template>",
                    "Stylesheet error at line 2: reading FOLDER/outside.dtd " + kRefused, true,
                    "<!DOCTYPE xsl:stylesheet SYSTEM \"../outside.dtd\">"},
        FailureCase{"ReadsADocumentThatTakesInAnotherFolder",
                    "<xsl:template match=\"/\">\n<xsl:copy-of "
                    "select=\"document('beside.xml')\"/></xsl:template>",
                    "Stylesheet error: reading FOLDER/secret.xml " + kRefused, false},
        FailureCase{"ReadsFromAnotherFolder",
                    "<xsl:template match=\"/\">\n<xsl:copy-of "
                    "select=\"document('../secret.xml')\"/></xsl:template>",
                    "Stylesheet error at line 3: reading FOLDER/secret.xml " + kRefused, false},
        FailureCase{"ReadsFromTheNetwork",
                    "<xsl:template match=\"/\">\n<xsl:copy-of "
                    "select=\"document('http://127.0.0.1:9/x.xml')\"/></xsl:template>",
                    "Stylesheet error at line 3: reading http://127.0.0.1:9/x.xml " + kNetwork,
                    false},
        // Named in full, so that a write that was let through lands where the test looks.
        FailureCase{"WritesAFile",
                    "<xsl:template match=\"/\">\n<exsl:document href=\"FOLDER/sub/written.txt\" "
                    "method=\"text\">x</exsl:document></xsl:template>",
                    "Stylesheet error at line 3: File write for FOLDER/sub/written.txt refused",
                    false},
        FailureCase{"Terminates",
                    "<xsl:template match=\"/\">\n<xsl:message terminate=\"yes\">No cards "
                    "wanted</xsl:message></xsl:template>",
                    "Stylesheet error: No cards wanted", false}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(Stylesheet, TakesItsTitleAndDescriptionFromItsAboutElement) {
    TempFolder folder;
    WriteBytes(folder / "plain.xsl", Stylesheet(""));
    WriteBytes(folder / "named.xsl",
               Stylesheet("<tx:about xmlns:tx=\"urn:tolvanex:format\" title=\" Named  one \">"
                          "What\n   it  writes.</tx:about>"));
    const auto plain = formats::Stylesheet::Load(folder / "plain.xsl");
    EXPECT_EQ(plain->Title(), "plain");
    EXPECT_EQ(plain->Description(), "");
    const auto named = formats::Stylesheet::Load(folder / "named.xsl");
    EXPECT_EQ(named->Title(), "Named one");
    EXPECT_EQ(named->Description(), "What it writes.");
}

// A folder, a missing file and a file whose reading fails are each refused by name.
TEST(Stylesheet, RefusesWhatIsNotAStylesheetFile) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "dir.xsl");
    WriteBytes(folder / "unreadable.xsl", Stylesheet(""));
    const struct {
        const char* name;
        std::string description;
    } cases[] = {
        {"dir.xsl", "Not a stylesheet file"},
        {"missing.xsl", "No such file or directory"},
        {"unreadable.xsl", "Input/output error"},
    };
    sys::ScopedCalls restore;
    sys::Current().read = [](int, void*, size_t) -> ssize_t {
        errno = EIO;
        return -1;
    };
    for (const auto& c : cases) {
        const std::string path = folder / c.name;
        EXPECT_EQ(FailureOf([&] { formats::Stylesheet::Load(path); }), c.description + ": " + path);
    }
}

// The build tree lays the formats out beside each program; an installation keeps them in
// PREFIX/share/tolvanex/formats, whatever its prefix, found from the command's folder
// PREFIX/bin and from the window's program folder PREFIX/lib/tolvanex.
TEST(ShippedFormats, AreFoundFromTheProgramsFolder) {
    TempFolder folder;
    const std::string prefix = std::filesystem::canonical(folder.Path()).string();
    for (const char* made :
         {"bin", "lib/tolvanex", "share/tolvanex/formats", "build/cli/formats"}) {
        std::filesystem::create_directories(prefix + "/" + made);
    }
    EXPECT_EQ(formats::FormatsFolder(prefix + "/bin"), prefix + "/share/tolvanex/formats");
    EXPECT_EQ(formats::FormatsFolder(prefix + "/lib/tolvanex"), prefix + "/share/tolvanex/formats");
    EXPECT_EQ(formats::FormatsFolder(prefix + "/build/cli"), prefix + "/build/cli/formats");
}

}  // namespace
}  // namespace tolvanex
