#include <expat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "test_helpers.h"

#include "card_reader.h"
#include "card_values.h"
#include "media_types.h"
#include "temp_folder.h"
#include "xcard_writer.h"

namespace tolvanex {
namespace {

using testing::Repeated;

using testing::ReadBytes;

constexpr std::string_view kNamespace = "urn:ietf:params:xml:ns:vcard-4.0";

// An element as an XML parser reads it; names are local names in the xCard namespace, and
// an element in any other namespace is named "{namespace}name".
struct Node {
    std::string name;
    std::string nameAttribute;
    std::string text;
    std::vector<std::unique_ptr<Node>> children;
};

struct Parsed {
    std::unique_ptr<Node> root;
    std::string error;
};

Parsed ParseXml(const std::string& document) {
    struct State {
        Parsed parsed;
        std::vector<Node*> open;
    } state;
    XML_Parser parser = XML_ParserCreateNS("UTF-8", '|');
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            auto& s = *static_cast<State*>(data);
            auto node = std::make_unique<Node>();
            const std::string_view qualified(name);
            const std::size_t bar = qualified.find('|');
            node->name = bar != std::string_view::npos && qualified.substr(0, bar) == kNamespace
                             ? std::string(qualified.substr(bar + 1))
                             : "{" + std::string(qualified) + "}";
            for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
                if (std::string_view(a[0]) == "name") {
                    node->nameAttribute = a[1];
                }
            }
            Node* raw = node.get();
            if (s.open.empty()) {
                s.parsed.root = std::move(node);
            } else {
                s.open.back()->children.push_back(std::move(node));
            }
            s.open.push_back(raw);
        },
        [](void* data, const XML_Char*) { static_cast<State*>(data)->open.pop_back(); });
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
        auto& s = *static_cast<State*>(data);
        s.open.back()->text.append(text, static_cast<std::size_t>(length));
    });
    if (XML_Parse(parser, document.data(), static_cast<int>(document.size()), XML_TRUE) ==
        XML_STATUS_ERROR) {
        state.parsed.error = XML_ErrorString(XML_GetErrorCode(parser));
    }
    XML_ParserFree(parser);
    return std::move(state.parsed);
}

// One property element read back: its parameters' values and its value texts.
struct ReadProperty {
    std::string group;
    std::string name;  // the element name, or the name attribute of x-property
    std::vector<std::string> parameterTexts;  // "name=value" for every parameter value
    std::vector<std::string> valueTexts;      // the texts of the value elements, in order
    bool used = false;
};

void CollectTexts(const Node& node, std::vector<std::string>& texts) {
    if (node.children.empty()) {
        texts.push_back(node.text);
    }
    for (const auto& child : node.children) {
        CollectTexts(*child, texts);
    }
}

ReadProperty ReadPropertyElement(const Node& element, const std::string& group) {
    ReadProperty read{
        group, element.nameAttribute.empty() ? element.name : element.nameAttribute, {}, {}};
    for (const auto& child : element.children) {
        if (child->name != "parameters") {
            CollectTexts(*child, read.valueTexts);
            continue;
        }
        for (const auto& parameter : child->children) {
            const std::string name =
                parameter->nameAttribute.empty() ? parameter->name : parameter->nameAttribute;
            std::vector<std::string> values;
            CollectTexts(*parameter, values);
            for (const std::string& value : values) {
                read.parameterTexts.push_back(name + "=" + value);
            }
        }
    }
    return read;
}

std::vector<ReadProperty> ReadVCard(const Node& vcard) {
    std::vector<ReadProperty> properties;
    for (const auto& child : vcard.children) {
        if (child->name == "group") {
            for (const auto& grouped : child->children) {
                properties.push_back(ReadPropertyElement(*grouped, child->nameAttribute));
            }
        } else {
            properties.push_back(ReadPropertyElement(*child, ""));
        }
    }
    return properties;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// What a reader can get back of a text: controls other than TAB, LF and CR, U+FFFE and
// U+FFFF cannot travel in XML and come back as U+FFFD.
std::string Transmittable(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
            out += "\xEF\xBF\xBD";
        } else if (text.substr(i, 3) == "\xEF\xBF\xBE" || text.substr(i, 3) == "\xEF\xBF\xBF") {
            out += "\xEF\xBF\xBD";
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The same text with the separators of the vCard 3.0 date, time and offset forms left out,
// so that "1953-10-15" is found in "19531015".
std::string WithoutDateSeparators(std::string_view text) {
    std::string out;
    std::copy_if(text.begin(), text.end(), std::back_inserter(out),
                 [](char c) { return c != '-' && c != ':'; });
    return out;
}

// Whether the text is part of one of the texts, ASCII case ignored ("TRUE" comes back as
// "true", "WORK" as "work"), or, for a date, time or offset, part of one in its other form
// ("1953-10-15" is "19531015", a lone time "T1022" is "1022").
bool FoundIn(const std::vector<std::string>& texts, std::string_view wanted) {
    const std::string needle = Lower(wanted);
    const std::string dateNeedle =
        WithoutDateSeparators(needle.starts_with('t') ? needle.substr(1) : needle);
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
        return Lower(text).find(needle) != std::string::npos ||
               WithoutDateSeparators(Lower(text)).find(dateNeedle) != std::string::npos;
    });
}

// The text with every "%XX" escape decoded: a URI value holds what a URI cannot hold so.
std::string PercentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(text[i + 1]) != 0 &&
            std::isxdigit(text[i + 2]) != 0) {
            out.push_back(
                static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The pieces of a value between unescaped semicolons and commas, each as written and
// unescaped: every one of them must come back in some form.
std::vector<std::pair<std::string, std::string>> ValueAtoms(std::string_view value) {
    std::vector<std::pair<std::string, std::string>> atoms;
    std::vector<std::string_view> components;
    SplitComponents(value, components);
    for (const std::string_view component : components) {
        std::size_t start = 0;
        for (std::size_t i = 0; i <= component.size(); ++i) {
            if (i < component.size() && component[i] == '\\') {
                ++i;
            } else if (i == component.size() || component[i] == ',') {
                const std::string_view atom = TrimBlanks(component.substr(start, i - start));
                if (!atom.empty()) {
                    atoms.emplace_back(Transmittable(atom), Transmittable(Unescape(atom)));
                }
                start = i + 1;
            }
        }
    }
    return atoms;
}

bool MatchesSource(const ReadProperty& read, const Property& property) {
    if (!EqualsIgnoreAsciiCase(read.group, property.group)) {
        return false;
    }
    const std::string name = Lower(property.name);
    return read.name == name || read.name == property.name || read.name == "x-" + name ||
           (name == "agent" && read.name == "related");
}

// Checks that every parameter value and every piece of the value of the property came back
// in the read property.
void ExpectCameBack(const ReadProperty& read, const Property& property) {
    SCOPED_TRACE("property " + property.name + ":" + property.value.substr(0, 60));
    std::vector<std::string> parameterValues;
    for (const std::string& text : read.parameterTexts) {
        parameterValues.push_back(text.substr(text.find('=') + 1));
    }
    const bool hasPref = std::any_of(read.parameterTexts.begin(), read.parameterTexts.end(),
                                     [](const std::string& t) { return t.starts_with("pref="); });
    for (const Parameter& parameter : property.parameters) {
        if (EqualsIgnoreAsciiCase(parameter.name, "ENCODING") ||
            EqualsIgnoreAsciiCase(parameter.name, "CHARSET") ||
            EqualsIgnoreAsciiCase(parameter.name, "VALUE")) {
            continue;
        }
        for (const std::string& value : parameter.values) {
            const std::string mediaType(MediaTypeOfTypeWord(value));
            const bool found =
                value.empty() || FoundIn(parameterValues, Transmittable(value)) ||
                FoundIn(parameterValues, Transmittable(Unescape(value))) ||
                (EqualsIgnoreAsciiCase(value, "pref") && hasPref) ||
                (!mediaType.empty() && (FoundIn(parameterValues, mediaType) ||
                                        FoundIn(read.valueTexts, "data:" + mediaType)));
            EXPECT_TRUE(found) << parameter.name << "=" << value;
        }
    }
    if (property.base64) {
        std::string data;
        std::copy_if(property.value.begin(), property.value.end(), std::back_inserter(data),
                     [](char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; });
        EXPECT_TRUE(FoundIn(read.valueTexts, ";base64," + data));
        return;
    }
    std::vector<std::string> decoded;
    for (const std::string& text : read.valueTexts) {
        decoded.push_back(PercentDecoded(text));
    }
    for (const auto& [written, unescaped] : ValueAtoms(property.value)) {
        // A URI holds "\:" as the colon itself.
        std::string uriText = unescaped;
        for (std::size_t at; (at = uriText.find("\\:")) != std::string::npos;) {
            uriText.erase(at, 1);
        }
        EXPECT_TRUE(FoundIn(read.valueTexts, written) || FoundIn(read.valueTexts, unescaped) ||
                    FoundIn(decoded, uriText))
            << "value piece \"" << unescaped << "\"";
    }
}

// Finds, for every property of the card, the element that holds it: the first unused one
// with its name and group, or for a vCard 3.0 LABEL the label parameter of an address.
void ExpectCardCameBack(const Card& card, std::vector<ReadProperty>& read) {
    for (const Property& property : card.properties) {
        if (EqualsIgnoreAsciiCase(property.name, "VERSION")) {
            continue;
        }
        const bool labelOfAddress =
            EqualsIgnoreAsciiCase(property.name, "LABEL") &&
            std::any_of(read.begin(), read.end(), [&](const ReadProperty& r) {
                return r.name == "adr" &&
                       std::find(r.parameterTexts.begin(), r.parameterTexts.end(),
                                 "label=" + Transmittable(Unescape(property.value))) !=
                           r.parameterTexts.end();
            });
        if (labelOfAddress) {
            continue;
        }
        const auto match = std::find_if(read.begin(), read.end(), [&](const ReadProperty& r) {
            return !r.used && MatchesSource(r, property);
        });
        if (match == read.end()) {
            ADD_FAILURE() << "no element for " << property.name;
            continue;
        }
        match->used = true;
        ExpectCameBack(*match, property);
    }
    for (const ReadProperty& r : read) {
        EXPECT_TRUE(r.used) << "element " << r.name << " stands for no property";
    }
}

// Reads the file, writes its cards as xCard, parses the document and checks every card.
void ExpectFileComesBack(const std::string& fileBytes) {
    std::vector<Card> cards;
    std::string document(kXCardDocumentStart);
    // A card with nothing but its version is left out: it has nothing to lose.
    ReadCards(fileBytes, Base64Values::Keep, [&](Card&& card) {
        if (AppendXCard(document, card)) {
            cards.push_back(std::move(card));
        }
    });
    document.append(kXCardDocumentEnd);

    const Parsed parsed = ParseXml(document);
    ASSERT_EQ(parsed.error, "") << document;
    ASSERT_EQ(parsed.root->name, "vcards");
    ASSERT_EQ(parsed.root->children.size(), cards.size());
    for (std::size_t i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE("card " + std::to_string(i + 1));
        ASSERT_EQ(parsed.root->children[i]->name, "vcard");
        std::vector<ReadProperty> read = ReadVCard(*parsed.root->children[i]);
        ExpectCardCameBack(cards[i], read);
    }
}

// Every sample of both golden tables: the xCard ones and the standard reading's.
std::vector<std::string> SampleFiles() {
    std::vector<std::string> files;
    for (const char* folder : {"xcard", "standard"}) {
        for (const auto& entry : std::filesystem::directory_iterator(
                 std::filesystem::path(TOLVANEX_TEST_DATA) / folder)) {
            if (entry.path().extension() == ".vcf") {
                files.push_back(std::string(folder) + "/" + entry.path().filename().string());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

class XCardRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(XCardRoundTrip, AParserGetsBackEveryPropertyParameterAndValue) {
    ExpectFileComesBack(
        ReadBytes((std::filesystem::path(TOLVANEX_TEST_DATA) / GetParam()).string()));
}

INSTANTIATE_TEST_SUITE_P(Files, XCardRoundTrip, ::testing::ValuesIn(SampleFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.substr(0, info.param.size() - 4);
                             std::replace(name.begin(), name.end(), '/', '_');
                             return name;
                         });

struct BadInput {
    const char* name;
    std::string bytes;
    std::size_t cards;
};

void PrintTo(const BadInput& input, std::ostream* out) {
    *out << input.name;
}

class XCardBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(XCardBadInput, GivesAWellFormedDocument) {
    std::string document(kXCardDocumentStart);
    std::size_t cards = 0;
    ReadCards(GetParam().bytes, Base64Values::Keep, [&](Card&& card) {
        AppendXCard(document, card);
        ++cards;
    });
    document.append(kXCardDocumentEnd);
    const Parsed parsed = ParseXml(document);
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(cards, GetParam().cards);
    EXPECT_EQ(parsed.root->children.size(), GetParam().cards);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, XCardBadInput,
    ::testing::Values(
        BadInput{"Empty", "", 0},
        BadInput{"NulBytes", std::string("BEGIN:VCARD\r\nFN:\0\0\r\nX-\0;\0=\0:\0\r\n", 31), 1},
        BadInput{"BinaryInCard", "BEGIN:VCARD\r\nFN:\x01\x02\xFF\xFE\x80\r\nNOTE:\x1B[0m\r\n", 1},
        BadInput{"NamesThatAreNoXmlNames",
                 "BEGIN:VCARD\r\n:no name\r\n1X;2=3:a\r\n<a>&\"b\";\"<c>\"=\"&\":d\r\n"
                 "X-\xC3\xA9;P\xC3\xA9=1:e\r\n\"g\".FN:f\r\n<g&>.NOTE:h\r\n",
                 1},
        BadInput{"UnbalancedQuotes", "BEGIN:VCARD\r\nFN;X=\"a:b\r\nN:\"\"\":\r\nEND:VCARD\r\n", 1},
        BadInput{"StructuredValuesFullOfSeparators",
                 "BEGIN:VCARD\r\nN:" + Repeated(";\\;,\\", 1000) +
                     "\r\nADR:\\\r\n"
                     "GENDER:;;;\r\nCLIENTPIDMAP:\r\nORG:;\r\n",
                 1},
        BadInput{"DatesThatAreNoDates",
                 "BEGIN:VCARD\r\nBDAY:T\r\nBDAY:--\r\nBDAY:-\r\nREV:T::Z\r\nTZ:+\r\n"
                 "BDAY:2000-13-45T99:99:99+99:99\r\nANNIVERSARY:T+\r\n",
                 1},
        BadInput{"BrokenBase64", "BEGIN:VCARD\r\nPHOTO;ENCODING=b;TYPE=\"<&>\":<&>\x01\xFF\r\n", 1},
        BadInput{"DeepNesting", Repeated("BEGIN:VCARD\r\nAGENT:\r\n", 2000), 2000},
        BadInput{"LongLine", "BEGIN:VCARD\r\nNOTE:" + std::string(1 << 20, '<') + "\r\n", 1},
        BadInput{
            "LongBase64",
            "BEGIN:VCARD\r\nPHOTO;ENCODING=BASE64:" + Repeated("/9j/4AAQ\r\n ", 50000) + "\r\n",
            1}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

// The check itself: a parameter value or a piece of the value that did not come back fails.
void CheckTelWithoutItsType() {
    std::vector<ReadProperty> read{{"", "tel", {}, {"1"}}};
    ExpectCardCameBack(Card{{Property{"", "TEL", {{"TYPE", {"WORK"}}}, "1"}}}, read);
}

void CheckNameWithoutItsGivenName() {
    std::vector<ReadProperty> read{{"", "n", {}, {"Doe", "", "", "", ""}}};
    ExpectCardCameBack(Card{{Property{"", "N", {}, "Doe;John"}}}, read);
}

void CheckCardWithAnExtraElement() {
    std::vector<ReadProperty> read{{"", "fn", {}, {"A"}}, {"", "note", {}, {"B"}}};
    ExpectCardCameBack(Card{{Property{"", "FN", {}, "A"}}}, read);
}

TEST(XCardRoundTripCheck, SeesALostParameter) {
    EXPECT_NONFATAL_FAILURE(CheckTelWithoutItsType(), "TYPE=WORK");
}

TEST(XCardRoundTripCheck, SeesALostValuePiece) {
    EXPECT_NONFATAL_FAILURE(CheckNameWithoutItsGivenName(), "value piece \"John\"");
}

TEST(XCardRoundTripCheck, SeesAnElementThatStandsForNothing) {
    EXPECT_NONFATAL_FAILURE(CheckCardWithAnExtraElement(), "element note stands for no property");
}

}  // namespace
}  // namespace tolvanex
