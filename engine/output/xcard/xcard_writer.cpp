#include "xcard_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ascii_case.h"
#include "card_values.h"
#include "media_types.h"
#include "xcard_dates.h"
#include "xml_tree.h"

namespace tolvanex {
namespace {

// ---- Text helpers ---------------------------------------------------------------------

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower<char>);
    return lower;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           EqualsIgnoreAsciiCase(text.substr(0, prefix.size()), prefix);
}

// "scheme:" with a scheme of two or more characters (RFC 3986), so "C:" is no URI.
bool LooksLikeUri(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon < 2) {
        return false;
    }
    const auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!isAlpha(text[0])) {
        return false;
    }
    return std::all_of(
        text.begin() + 1, text.begin() + static_cast<std::ptrdiff_t>(colon), [&](char c) {
            return isAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '.' || c == '-';
        });
}

bool IsFloat(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
        }
        return i > from;
    };
    bool any = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        any = digits() || any;
    }
    if (any && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        any = digits();
    }
    return any && i == text.size();
}

bool IsInteger(std::string_view text) {
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        text.remove_prefix(1);
    }
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the byte may stand in a URI as it is (RFC 3986: unreserved and reserved
// characters; "%" is looked at on its own).
bool IsUriByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("-._~:/?#[]@!$&'()*+,;=").find(c) != std::string_view::npos;
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether the text is a URI as it stands: no byte it must not hold, and every "%" the start
// of an escape.
bool IsUriAsItIs(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            if (i + 2 >= text.size() || !IsHexDigit(text[i + 1]) || !IsHexDigit(text[i + 2])) {
                return false;
            }
        } else if (!IsUriByte(text[i])) {
            return false;
        }
    }
    return true;
}

// The text with every byte that a URI cannot hold percent-encoded ("%0A" for a line feed,
// "%C3%BC" for "ü"); an escape already there stays.
std::string PercentEncoded(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri;
    uri.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsUriByte(c) || (c == '%' && i + 2 < text.size() && IsHexDigit(text[i + 1]) &&
                             IsHexDigit(text[i + 2]))) {
            uri.push_back(c);
        } else {
            const auto byte = static_cast<unsigned char>(c);
            uri.push_back('%');
            uri.push_back(kHex[byte >> 4]);
            uri.push_back(kHex[byte & 0xF]);
        }
    }
    return uri;
}

// A URI value as written in a vCard, its escapes resolved: exporters escape ":", "," and ";"
// there as in text ("http\://www.example.com"), and each is the character itself.
std::string UnescapedUri(std::string_view value) {
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() &&
            std::string_view(":,;").find(value[i + 1]) != std::string_view::npos) {
            unescaped.push_back(value[++i]);
        } else if (value[i] == '\\' && i + 1 < value.size() &&
                   (value[i + 1] == 'n' || value[i + 1] == 'N')) {
            unescaped.push_back('\n');
            ++i;
        } else if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '\\') {
            unescaped.push_back('\\');
            ++i;
        } else {
            unescaped.push_back(value[i]);
        }
    }
    return unescaped;
}

// A URI value as written in a vCard as the URI it names: its escapes resolved, and what a
// URI cannot hold (a line break, a space, a backslash) percent-encoded.
std::string UriOfValue(std::string_view value) {
    return PercentEncoded(UnescapedUri(value));
}

// Whether the lower-case text is a language tag as the xCard schema takes it: the shape of
// RFC 5646 (language, extended languages, script, region, variants, extensions, private
// use), a private-use tag alone ("x-whatever"), or a short word with one or two subtags
// ("i-klingon"). Each subtag moves a set of the places a tag can have reached.
bool IsLowerCaseLanguageTag(std::string_view tag) {
    std::vector<std::string_view> subtags;
    ForEachUnescapedPart(tag, '-', [&](std::string_view part) { subtags.push_back(part); });
    const auto all = [](std::string_view text, std::size_t least, std::size_t most, auto is) {
        return text.size() >= least && text.size() <= most &&
               std::all_of(text.begin(), text.end(), is);
    };
    const auto letter = [](char c) { return c >= 'a' && c <= 'z'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto alnum = [&](char c) { return letter(c) || digit(c); };
    if (tag.find('\\') != std::string_view::npos || subtags.empty()) {
        return false;
    }
    const std::string_view first = subtags.front();
    const std::span<const std::string_view> rest(subtags.begin() + 1, subtags.end());
    // A private-use tag alone, and the short irregular form.
    if (first == "x" && !rest.empty() &&
        std::all_of(rest.begin(), rest.end(),
                    [&](std::string_view s) { return all(s, 1, 8, alnum); })) {
        return true;
    }
    if (all(first, 1, 3, letter) && (rest.size() == 1 || rest.size() == 2) &&
        std::all_of(rest.begin(), rest.end(),
                    [&](std::string_view s) { return all(s, 2, 8, alnum); })) {
        return true;
    }
    // The places of the full form: after a language with 0 to 3 extended languages (a
    // language of 4 to 8 letters takes none: it counts as having 3), a script, a region, a
    // variant, an extension's singleton, an extension's subtag, "x", a private-use subtag.
    constexpr unsigned kLanguage0 = 1U << 0;
    constexpr unsigned kLanguage1 = 1U << 1;
    constexpr unsigned kLanguage2 = 1U << 2;
    constexpr unsigned kLanguage3 = 1U << 3;
    constexpr unsigned kScript = 1U << 4;
    constexpr unsigned kRegion = 1U << 5;
    constexpr unsigned kVariant = 1U << 6;
    constexpr unsigned kSingleton = 1U << 7;
    constexpr unsigned kExtension = 1U << 8;
    constexpr unsigned kPrivate = 1U << 9;
    constexpr unsigned kPrivateSubtag = 1U << 10;
    constexpr unsigned kLanguage = kLanguage0 | kLanguage1 | kLanguage2 | kLanguage3;
    constexpr unsigned kEnds =
        kLanguage | kScript | kRegion | kVariant | kExtension | kPrivateSubtag;
    unsigned places = all(first, 2, 3, letter)   ? kLanguage0
                      : all(first, 4, 8, letter) ? kLanguage3
                                                 : 0;
    for (const std::string_view subtag : rest) {
        unsigned next = 0;
        const bool afterLanguage = (places & kLanguage) != 0;
        if (all(subtag, 3, 3, letter)) {
            next |= (places & kLanguage0 ? kLanguage1 : 0) |
                    (places & kLanguage1 ? kLanguage2 : 0) | (places & kLanguage2 ? kLanguage3 : 0);
        }
        if (afterLanguage && all(subtag, 4, 4, letter)) {
            next |= kScript;
        }
        if ((places & (kLanguage | kScript)) != 0 &&
            (all(subtag, 2, 2, letter) || all(subtag, 3, 3, digit))) {
            next |= kRegion;
        }
        if ((places & (kLanguage | kScript | kRegion | kVariant)) != 0 &&
            (all(subtag, 5, 8, alnum) ||
             (subtag.size() == 4 && digit(subtag[0]) && all(subtag, 4, 4, alnum)))) {
            next |= kVariant;
        }
        if ((places & (kLanguage | kScript | kRegion | kVariant | kExtension)) != 0 &&
            subtag.size() == 1 && alnum(subtag[0])) {
            next |= subtag == "x" ? kPrivate : kSingleton;
        }
        if ((places & (kSingleton | kExtension)) != 0 && all(subtag, 2, 8, alnum)) {
            next |= kExtension;
        }
        if ((places & (kPrivate | kPrivateSubtag)) != 0 && all(subtag, 1, 8, alnum)) {
            next |= kPrivateSubtag;
        }
        places = next;
    }
    return (places & kEnds) != 0;
}

// A name that XML accepts as it is: an ASCII letter or "_", then letters, digits, "-", "_"
// and ".".
bool IsPlainXmlName(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    const auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!isAlpha(name[0]) && name[0] != '_') {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [&](char c) {
        return isAlpha(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    });
}

// An element named after a vCard property or parameter: its lower-case name, or the
// fallback name with the name as written in an attribute when XML does not accept the name,
// or when a reader would take it for part of xCard's own frame ("GROUP" is no group).
struct NamedTag {
    std::string name;
    std::string_view attributeName;
    std::string_view attributeValue;

    XmlTag Tag() const { return XmlTag{name, attributeName, attributeValue}; }
};

NamedTag NamedXmlTag(std::string_view vcardName, std::string_view fallback) {
    static constexpr std::string_view kFrameNames[] = {"group", "parameters", "vcard", "vcards"};
    std::string lower = Lower(vcardName);
    if (IsPlainXmlName(vcardName) && !lower.starts_with("xml") &&
        std::find(std::begin(kFrameNames), std::end(kFrameNames), lower) == std::end(kFrameNames)) {
        return NamedTag{std::move(lower), {}, {}};
    }
    return NamedTag{std::string(fallback), "name", vcardName};
}

// ---- What RFC 6350 says of each property ----------------------------------------------------

enum class ValueType {
    Text,
    Uri,
    DateAndOrTime,
    Date,
    DateTime,
    Time,
    Timestamp,
    UtcOffset,
    LanguageTag,
    Boolean,
    Integer,
    Float,
    Unknown,
};

std::string_view ValueTypeName(ValueType type) {
    switch (type) {
        case ValueType::Text:
            return "text";
        case ValueType::Uri:
            return "uri";
        case ValueType::DateAndOrTime:
            return "date-and-or-time";
        case ValueType::Date:
            return "date";
        case ValueType::DateTime:
            return "date-time";
        case ValueType::Time:
            return "time";
        case ValueType::Timestamp:
            return "timestamp";
        case ValueType::UtcOffset:
            return "utc-offset";
        case ValueType::LanguageTag:
            return "language-tag";
        case ValueType::Boolean:
            return "boolean";
        case ValueType::Integer:
            return "integer";
        case ValueType::Float:
            return "float";
        case ValueType::Unknown:
            break;
    }
    return "unknown";
}

// The value type that a VALUE parameter names; vCard 2.1's URL and CONTENT-ID and 3.0's
// URI spelling count as uri.
std::optional<ValueType> ValueTypeNamed(std::string_view name) {
    const std::string lower = Lower(TrimBlanks(name));
    static constexpr std::pair<std::string_view, ValueType> kNames[] = {
        {"text", ValueType::Text},
        {"uri", ValueType::Uri},
        {"url", ValueType::Uri},
        {"content-id", ValueType::Uri},
        {"cid", ValueType::Uri},
        {"date-and-or-time", ValueType::DateAndOrTime},
        {"date", ValueType::Date},
        {"date-time", ValueType::DateTime},
        {"time", ValueType::Time},
        {"timestamp", ValueType::Timestamp},
        {"utc-offset", ValueType::UtcOffset},
        {"language-tag", ValueType::LanguageTag},
        {"boolean", ValueType::Boolean},
        {"integer", ValueType::Integer},
        {"float", ValueType::Float},
    };
    for (const auto& [typeName, type] : kNames) {
        if (lower == typeName) {
            return type;
        }
    }
    return std::nullopt;
}

enum class Shape {
    Single,
    CommaList,      // NICKNAME, CATEGORIES
    SemicolonList,  // ORG
    Components,     // N, ADR: every component a comma list
    Pair,           // GENDER, CLIENTPIDMAP: the second component may be absent
};

// The type words that the xCard schema allows on a property; others go into x-type.
enum class TypeWords { None, WorkHome, Tel, Related };

constexpr unsigned TypeBit(ValueType type) {
    return 1U << static_cast<unsigned>(type);
}

struct PropertyRule {
    std::string_view name;     // upper-case
    std::string_view element;  // lower-case
    ValueType type;            // the default value type
    unsigned others;           // TypeBit()s of what VALUE may choose besides the default
    Shape shape;
    TypeWords typeWords;
    std::span<const std::string_view> components = {};
    bool media = false;  // PHOTO, LOGO, SOUND, KEY: type words may name a media format
};

constexpr std::string_view kNComponents[] = {"surname", "given", "additional", "prefix", "suffix"};
constexpr std::string_view kAdrComponents[] = {"pobox",  "ext",  "street", "locality",
                                               "region", "code", "country"};
constexpr std::string_view kGenderComponents[] = {"sex", "identity"};
constexpr std::string_view kClientPidMapComponents[] = {"sourceid", "uri"};

using enum ValueType;
constexpr PropertyRule kRules[] = {
    {"ADR", "adr", Text, 0, Shape::Components, TypeWords::WorkHome, kAdrComponents},
    {"ANNIVERSARY", "anniversary", DateAndOrTime, TypeBit(Text), Shape::Single, TypeWords::None},
    {"BDAY", "bday", DateAndOrTime, TypeBit(Text), Shape::Single, TypeWords::None},
    {"CALADRURI", "caladruri", Uri, 0, Shape::Single, TypeWords::WorkHome},
    {"CALURI", "caluri", Uri, 0, Shape::Single, TypeWords::WorkHome},
    {"CATEGORIES", "categories", Text, 0, Shape::CommaList, TypeWords::WorkHome},
    {"CLIENTPIDMAP", "clientpidmap", Text, 0, Shape::Pair, TypeWords::None,
     kClientPidMapComponents},
    {"EMAIL", "email", Text, 0, Shape::Single, TypeWords::WorkHome},
    {"FBURL", "fburl", Uri, 0, Shape::Single, TypeWords::WorkHome},
    {"FN", "fn", Text, 0, Shape::Single, TypeWords::WorkHome},
    {"GENDER", "gender", Text, 0, Shape::Pair, TypeWords::None, kGenderComponents},
    {"GEO", "geo", Uri, 0, Shape::Single, TypeWords::WorkHome},
    {"IMPP", "impp", Uri, 0, Shape::Single, TypeWords::WorkHome},
    {"KEY", "key", Uri, TypeBit(Text), Shape::Single, TypeWords::WorkHome, {}, true},
    {"KIND", "kind", Text, 0, Shape::Single, TypeWords::None},
    {"LANG", "lang", LanguageTag, 0, Shape::Single, TypeWords::WorkHome},
    {"LOGO", "logo", Uri, 0, Shape::Single, TypeWords::WorkHome, {}, true},
    {"MEMBER", "member", Uri, 0, Shape::Single, TypeWords::None},
    {"N", "n", Text, 0, Shape::Components, TypeWords::None, kNComponents},
    {"NICKNAME", "nickname", Text, 0, Shape::CommaList, TypeWords::WorkHome},
    {"NOTE", "note", Text, 0, Shape::Single, TypeWords::WorkHome},
    {"ORG", "org", Text, 0, Shape::SemicolonList, TypeWords::WorkHome},
    {"PHOTO", "photo", Uri, 0, Shape::Single, TypeWords::WorkHome, {}, true},
    {"PRODID", "prodid", Text, 0, Shape::Single, TypeWords::None},
    {"RELATED", "related", Uri, TypeBit(Text), Shape::Single, TypeWords::Related},
    {"REV", "rev", Timestamp, 0, Shape::Single, TypeWords::None},
    {"ROLE", "role", Text, 0, Shape::Single, TypeWords::WorkHome},
    {"SOUND", "sound", Uri, 0, Shape::Single, TypeWords::WorkHome, {}, true},
    {"SOURCE", "source", Uri, 0, Shape::Single, TypeWords::None},
    {"TEL", "tel", Text, TypeBit(Uri), Shape::Single, TypeWords::Tel},
    {"TITLE", "title", Text, 0, Shape::Single, TypeWords::WorkHome},
    {"TZ", "tz", Text, TypeBit(Uri) | TypeBit(UtcOffset), Shape::Single, TypeWords::WorkHome},
    {"UID", "uid", Uri, TypeBit(Text), Shape::Single, TypeWords::None},
    {"URL", "url", Uri, 0, Shape::Single, TypeWords::WorkHome},
};

// The rules in the order of their names, which are all upper-case letters, so that the rules
// of one first letter are side by side.
static_assert(std::is_sorted(std::begin(kRules), std::end(kRules),
                             [](const PropertyRule& a, const PropertyRule& b) {
                                 return a.name < b.name;
                             }));

// For each first letter A to Z, where its rules start; the next letter's start ends them.
constexpr auto kRuleStarts = [] {
    std::array<std::size_t, 27> starts{};
    std::size_t rule = 0;
    for (std::size_t letter = 0; letter <= 26; ++letter) {
        while (rule < std::size(kRules) &&
               static_cast<std::size_t>(kRules[rule].name[0] - 'A') < letter) {
            ++rule;
        }
        starts[letter] = rule;
    }
    return starts;
}();

const PropertyRule* RuleFor(std::string_view name) {
    if (name.empty()) {
        return nullptr;
    }
    const auto letter = static_cast<std::size_t>(AsciiUpper(name[0]) - 'A');
    if (letter >= 26) {
        return nullptr;
    }
    for (std::size_t rule = kRuleStarts[letter]; rule < kRuleStarts[letter + 1]; ++rule) {
        if (EqualsIgnoreAsciiCase(kRules[rule].name, name)) {
            return &kRules[rule];
        }
    }
    return nullptr;
}

bool TypeWordAllowed(TypeWords allowed, std::string_view word) {
    static constexpr std::string_view kWorkHome[] = {"work", "home"};
    static constexpr std::string_view kTel[] = {"work", "home",  "text",  "voice",    "fax",
                                                "cell", "video", "pager", "textphone"};
    static constexpr std::string_view kRelated[] = {
        "work",       "home",      "contact",     "acquaintance", "friend", "met",
        "co-worker",  "colleague", "co-resident", "neighbor",     "child",  "parent",
        "sibling",    "spouse",    "kin",         "muse",         "crush",  "date",
        "sweetheart", "me",        "agent",       "emergency"};
    std::span<const std::string_view> words;
    switch (allowed) {
        case TypeWords::None:
            return false;
        case TypeWords::WorkHome:
            words = kWorkHome;
            break;
        case TypeWords::Tel:
            words = kTel;
            break;
        case TypeWords::Related:
            words = kRelated;
            break;
    }
    return std::find(words.begin(), words.end(), word) != words.end();
}

// ---- Parameters ---------------------------------------------------------------------------

// The parameters of vCard 4.0 that xCard writes in their own elements.
enum ParameterBit : unsigned {
    kLanguage = 1U << 0,
    kAltid = 1U << 1,
    kPid = 1U << 2,
    kPref = 1U << 3,
    kType = 1U << 4,
    kGeo = 1U << 5,
    kTz = 1U << 6,
    kLabel = 1U << 7,
    kMediatype = 1U << 8,
    kCalscale = 1U << 9,
    kSortAs = 1U << 10,
};

// The parameters that the xCard schema lets the property take; any other goes into its
// "x-" form. An unknown property takes every one.
unsigned ParametersTaken(const PropertyRule* rule) {
    constexpr unsigned kUsual = kAltid | kPid | kPref | kType;
    if (rule == nullptr) {
        return ~0U;
    }
    static constexpr std::pair<std::string_view, unsigned> kTaken[] = {
        {"ADR", kLanguage | kUsual | kGeo | kTz | kLabel},
        {"ANNIVERSARY", kAltid | kCalscale},
        {"BDAY", kAltid | kCalscale},
        {"CALADRURI", kUsual | kMediatype},
        {"CALURI", kUsual | kMediatype},
        {"CATEGORIES", kUsual},
        {"EMAIL", kUsual},
        {"FBURL", kUsual | kMediatype},
        {"FN", kLanguage | kUsual},
        {"GEO", kUsual | kMediatype},
        {"IMPP", kUsual | kMediatype},
        {"KEY", kUsual | kMediatype},
        {"LANG", kUsual},
        {"LOGO", kLanguage | kUsual | kMediatype},
        {"MEMBER", kAltid | kPid | kPref | kMediatype},
        {"N", kLanguage | kSortAs | kAltid},
        {"NICKNAME", kLanguage | kUsual},
        {"NOTE", kLanguage | kUsual},
        {"ORG", kLanguage | kUsual | kSortAs},
        {"PHOTO", kUsual | kMediatype},
        {"RELATED", kUsual | kMediatype},
        {"ROLE", kLanguage | kUsual},
        {"SOUND", kLanguage | kUsual | kMediatype},
        {"SOURCE", kAltid | kPid | kPref | kMediatype},
        {"TEL", kUsual | kMediatype},
        {"TITLE", kLanguage | kUsual},
        {"TZ", kUsual | kMediatype},
        {"URL", kUsual | kMediatype},
    };
    for (const auto& [name, taken] : kTaken) {
        if (name == rule->name) {
            return taken;
        }
    }
    return 0;
}

// "1" or "1.2": what a PID value is.
bool IsPid(std::string_view text) {
    const std::size_t dot = text.find('.');
    const auto digits = [](std::string_view part) {
        return !part.empty() &&
               std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return dot == std::string_view::npos
               ? digits(text)
               : digits(text.substr(0, dot)) && digits(text.substr(dot + 1));
}

// The parameters of one property as xCard writes them, in the order of the xCard schema.
struct Parameters {
    std::vector<std::string> language;
    std::vector<std::string> altid;
    std::vector<std::string> pid;
    std::optional<int> pref;
    std::vector<std::string> types;
    std::vector<std::string> geo;
    std::vector<std::string> tz;
    std::vector<std::string> label;
    std::vector<std::string> mediatype;
    std::vector<std::string> calscale;
    std::vector<std::string> sortAs;
    std::vector<std::string> xTypes;
    std::vector<const Parameter*> unknown;
    // Parameters of vCard 4.0 that the property does not take, or whose values are none
    // that the schema allows: their "x-" name and their values as written.
    std::vector<std::pair<std::string, std::vector<std::string>>> refused;
    std::vector<std::string> badPref;  // PREF values that are no integer from 1 to 100
    std::optional<ValueType> value;    // what VALUE chose
    std::string valueWritten;          // the VALUE as written
    std::string valueName;      // a VALUE to keep: it names no value type, or one not followed
    std::string typeMediaType;  // what a type word such as JPEG names

    // Ready for another property; the memory is kept.
    void Clear() {
        for (std::vector<std::string>* list : {&language, &altid, &pid, &types, &geo, &tz, &label,
                                               &mediatype, &calscale, &sortAs, &xTypes, &badPref}) {
            list->clear();
        }
        pref.reset();
        unknown.clear();
        refused.clear();
        value.reset();
        valueWritten.clear();
        valueName.clear();
        typeMediaType.clear();
    }

    // Whether AppendParameters writes nothing.
    bool Empty() const {
        return language.empty() && altid.empty() && pid.empty() && !pref && types.empty() &&
               geo.empty() && tz.empty() && label.empty() && mediatype.empty() &&
               calscale.empty() && sortAs.empty() && xTypes.empty() && badPref.empty() &&
               valueName.empty() && unknown.empty() && refused.empty();
    }
};

void AddOnce(std::vector<std::string>& list, std::string word) {
    if (std::find(list.begin(), list.end(), word) == list.end()) {
        list.push_back(std::move(word));
    }
}

// Reads the property's parameters into read, whatever it held before.
void ReadParameters(const Property& property, const PropertyRule* rule, Parameters& read) {
    read.Clear();
    const unsigned taken = ParametersTaken(rule);
    for (const Parameter& parameter : property.parameters) {
        const auto named = [&parameter](std::string_view name) {
            return EqualsIgnoreAsciiCase(parameter.name, name);
        };
        const auto append = [&](std::vector<std::string>& list) {
            list.insert(list.end(), parameter.values.begin(), parameter.values.end());
        };
        // These parameters hold one value each, and a comma in it is text: the reading cut
        // 'GEO="geo:48.86,2.33"' and 'LABEL="1 Main St\nTown, ST"' at their commas.
        const auto whole = [&parameter] {
            std::string joined;
            for (const std::string& value : parameter.values) {
                joined += (&value == &parameter.values.front() ? "" : ",") + value;
            }
            return joined;
        };
        // A parameter that the property does not take, or with a value the schema does not
        // allow, is kept under its "x-" name with its values as written.
        const auto refuse = [&] {
            read.refused.emplace_back("x-" + Lower(parameter.name), parameter.values);
        };
        // Whether the property takes the parameter; when not, it is refused.
        const auto takes = [&](unsigned bit) {
            if ((taken & bit) == 0) {
                refuse();
                return false;
            }
            return true;
        };
        if (named("encoding") || named("charset")) {
            continue;
        }
        if (named("value")) {
            // vCard 2.1's INLINE and 3.0's BINARY say no more than the encoding does.
            for (const std::string& value : parameter.values) {
                if (EqualsIgnoreAsciiCase(value, "inline") ||
                    EqualsIgnoreAsciiCase(value, "binary")) {
                    continue;
                }
                read.value = ValueTypeNamed(value);
                read.valueWritten = value;
                read.valueName = read.value ? std::string() : value;
            }
        } else if (named("type")) {
            for (const std::string& value : parameter.values) {
                std::string word = Lower(value);
                if (word.empty()) {
                    continue;
                }
                if (word == "pref" && (taken & kPref) != 0) {
                    read.pref = read.pref.value_or(1);
                } else if (rule && rule->media && read.typeMediaType.empty() &&
                           (!MediaTypeOfTypeWord(word).empty() ||
                            word.find('/') != std::string::npos)) {
                    read.typeMediaType = MediaTypeOfTypeWord(word);
                    if (read.typeMediaType.empty()) {
                        read.typeMediaType = word;
                    }
                } else if (!rule || TypeWordAllowed(rule->typeWords, word)) {
                    AddOnce(read.types, std::move(word));
                } else {
                    AddOnce(read.xTypes, std::move(word));
                }
            }
        } else if (named("pref")) {
            for (const std::string& value : parameter.values) {
                const std::string_view number = TrimBlanks(value);
                if ((taken & kPref) != 0 && IsInteger(number) && number.size() <= 3 &&
                    number[0] != '+' && number[0] != '-' && std::stoi(std::string(number)) >= 1 &&
                    std::stoi(std::string(number)) <= 100) {
                    read.pref = std::stoi(std::string(number));
                } else {
                    read.badPref.push_back(value);
                }
            }
        } else if (named("language")) {
            // Language tags ignore case; the schema takes them in lower case.
            std::string tag = Lower(TrimBlanks(whole()));
            if (takes(kLanguage)) {
                if (IsLowerCaseLanguageTag(tag)) {
                    read.language.push_back(std::move(tag));
                } else {
                    refuse();
                }
            }
        } else if (named("altid")) {
            if (takes(kAltid)) {
                read.altid.push_back(whole());
            }
        } else if (named("pid")) {
            if (takes(kPid)) {
                if (std::all_of(parameter.values.begin(), parameter.values.end(),
                                [](const std::string& pid) { return IsPid(pid); })) {
                    append(read.pid);
                } else {
                    refuse();
                }
            }
        } else if (named("geo")) {
            if (takes(kGeo)) {
                read.geo.push_back(UriOfValue(whole()));
            }
        } else if (named("tz")) {
            if (takes(kTz)) {
                read.tz.push_back(whole());
            }
        } else if (named("label")) {
            if (takes(kLabel)) {
                // A delivery label spans lines, written "\n" as in a text value.
                read.label.push_back(Unescape(whole()));
            }
        } else if (named("mediatype")) {
            if (takes(kMediatype)) {
                read.mediatype.push_back(whole());
            }
        } else if (named("calscale")) {
            // The schema knows the Gregorian calendar only.
            if (takes(kCalscale)) {
                if (EqualsIgnoreAsciiCase(TrimBlanks(whole()), "gregorian")) {
                    read.calscale.emplace_back("gregorian");
                } else {
                    refuse();
                }
            }
        } else if (named("sort-as")) {
            if (takes(kSortAs)) {
                append(read.sortAs);
            }
        } else {
            read.unknown.push_back(&parameter);
        }
    }
}

void AppendParameter(XmlOut& out, int depth, std::string_view name,
                     const std::vector<std::string>& values, ValueType type) {
    if (values.empty()) {
        return;
    }
    AppendXmlLeafParent(out, depth, XmlTag{name}, values.size(), [&](XmlOut& to, std::size_t i) {
        ValueType valueType = type;
        if (name == "tz" && LooksLikeUri(values[i])) {
            AppendXmlLeaf(to, "uri", UriOfValue(values[i]));
            return;
        }
        AppendXmlLeaf(to, ValueTypeName(valueType), values[i]);
    });
}

// Appends the parameters element of a property with the given rule, indented from depth;
// there is at least one parameter. N's sort-as comes first, as its components do.
void AppendParameters(XmlOut& out, int depth, const Parameters& read, const PropertyRule* rule) {
    const bool sortAsFirst = rule != nullptr && rule->name == "N";
    AppendXmlIndent(out, depth);
    out.Append("<parameters>\n");
    AppendParameter(out, depth + 1, "language", read.language, ValueType::LanguageTag);
    if (sortAsFirst) {
        AppendParameter(out, depth + 1, "sort-as", read.sortAs, ValueType::Text);
    }
    AppendParameter(out, depth + 1, "altid", read.altid, ValueType::Text);
    AppendParameter(out, depth + 1, "pid", read.pid, ValueType::Text);
    if (read.pref) {
        AppendXmlLeafParent(out, depth + 1, XmlTag{"pref"}, 1, [&](XmlOut& to, std::size_t) {
            AppendXmlLeaf(to, "integer", std::to_string(*read.pref));
        });
    }
    AppendParameter(out, depth + 1, "type", read.types, ValueType::Text);
    AppendParameter(out, depth + 1, "geo", read.geo, ValueType::Uri);
    AppendParameter(out, depth + 1, "tz", read.tz, ValueType::Text);
    AppendParameter(out, depth + 1, "label", read.label, ValueType::Text);
    AppendParameter(out, depth + 1, "mediatype", read.mediatype, ValueType::Text);
    AppendParameter(out, depth + 1, "calscale", read.calscale, ValueType::Text);
    if (!sortAsFirst) {
        AppendParameter(out, depth + 1, "sort-as", read.sortAs, ValueType::Text);
    }
    AppendParameter(out, depth + 1, "x-type", read.xTypes, ValueType::Unknown);
    AppendParameter(out, depth + 1, "x-pref", read.badPref, ValueType::Unknown);
    if (!read.valueName.empty()) {
        AppendParameter(out, depth + 1, "x-value", {read.valueName}, ValueType::Unknown);
    }
    for (const auto& refused : read.refused) {
        // Named, not bound: a lambda may not take a structured binding in every compiler.
        const auto& values = refused.second;
        AppendXmlLeafParent(
            out, depth + 1, XmlTag{refused.first}, std::max<std::size_t>(values.size(), 1),
            [&](XmlOut& to, std::size_t i) {
                AppendXmlLeaf(to, "unknown", values.empty() ? std::string_view() : values[i]);
            });
    }
    for (const Parameter* parameter : read.unknown) {
        const NamedTag tag = NamedXmlTag(parameter->name, "x-parameter");
        const std::vector<std::string>& values = parameter->values;
        AppendXmlLeafParent(out, depth + 1, tag.Tag(), std::max<std::size_t>(values.size(), 1),
                            [&](XmlOut& to, std::size_t i) {
                                AppendXmlLeaf(to, "unknown",
                                              values.empty() ? std::string_view() : values[i]);
                            });
    }
    AppendXmlIndent(out, depth);
    out.Append("</parameters>\n");
}

// ---- Values ---------------------------------------------------------------------------------

// The children of a property that hold its value, in order. A child's text is its own, a
// part of the property being written (which outlives the children), or its own text followed
// by such a part.
class ValueLeaves {
  public:
    void Add(std::string_view name, std::string text) {
        leaves_.push_back(Leaf{name, {}, std::move(text)});
    }

    void AddPart(std::string_view name, std::string_view part) {
        leaves_.push_back(Leaf{name, part, {}});
    }

    // A picture's data: URI is written from its parts, without a copy of the picture; a
    // plain part (see IsPlainXmlText) is written without a second look.
    void AddJoined(std::string_view name, std::string start, std::string_view part,
                   bool plainPart) {
        leaves_.push_back(Leaf{name, part, std::move(start), plainPart});
    }

    // The part unescaped.
    void AddUnescaped(std::string_view name, std::string_view part) {
        if (part.find('\\') == std::string_view::npos) {
            AddPart(name, part);
        } else {
            Add(name, Unescape(part));
        }
    }

    std::size_t size() const { return leaves_.size(); }

    // Ready for another property; the memory is kept.
    void Clear() { leaves_.clear(); }

    void AppendLeaf(XmlOut& out, std::size_t i) const {
        const Leaf& leaf = leaves_[i];
        if (leaf.text.empty() || leaf.part.empty()) {
            AppendXmlLeaf(out, leaf.name, leaf.text.empty() ? leaf.part : leaf.text);
            return;
        }
        AppendXmlStartTag(out, XmlTag{leaf.name}, TagForm::Open);
        AppendXmlText(out, leaf.text, kXCardText);
        if (leaf.plainPart) {
            out.Append(leaf.part);
        } else {
            AppendXmlText(out, leaf.part, kXCardText);
        }
        AppendXmlEndTag(out, leaf.name);
    }

  private:
    struct Leaf {
        std::string_view name;
        std::string_view part;
        std::string text;
        bool plainPart = false;
    };
    std::vector<Leaf> leaves_;
};

void AddDateValue(ValueLeaves& property, const DateValue& date) {
    static constexpr std::string_view kNames[] = {"date", "date-time", "time"};
    property.Add(kNames[static_cast<int>(date.kind)], date.text);
}

// Writes the value in the given type when it fits; false when it does not.
bool AddTypedValue(ValueLeaves& property, ValueType type, std::string_view value) {
    switch (type) {
        case ValueType::Text:
            property.AddUnescaped("text", value);
            return true;
        case ValueType::Uri:
            if (IsUriAsItIs(value)) {
                property.AddPart("uri", value);
            } else {
                property.Add("uri", UriOfValue(value));
            }
            return true;
        case ValueType::LanguageTag: {
            std::string tag = Lower(TrimBlanks(Unescape(value)));
            if (!IsLowerCaseLanguageTag(tag)) {
                return false;
            }
            property.Add("language-tag", std::move(tag));
            return true;
        }
        case ValueType::DateAndOrTime:
        case ValueType::Date:
        case ValueType::DateTime:
        case ValueType::Time: {
            const std::optional<DateValue> date = ReadDateAndOrTime(value);
            const bool fits =
                date && (type == ValueType::DateAndOrTime ||
                         (type == ValueType::Date && date->kind == DateKind::Date) ||
                         (type == ValueType::DateTime && date->kind == DateKind::DateTime) ||
                         (type == ValueType::Time && date->kind == DateKind::Time));
            if (fits) {
                AddDateValue(property, *date);
            }
            return fits;
        }
        case ValueType::Timestamp:
            if (const std::optional<std::string> timestamp = ReadTimestamp(value)) {
                property.Add("timestamp", *timestamp);
                return true;
            }
            return false;
        case ValueType::UtcOffset:
            if (const std::optional<std::string> offset = ReadUtcOffset(value)) {
                property.Add("utc-offset", *offset);
                return true;
            }
            return false;
        case ValueType::Boolean: {
            const std::string lower = Lower(TrimBlanks(value));
            if (lower == "true" || lower == "false") {
                property.Add("boolean", lower);
                return true;
            }
            return false;
        }
        case ValueType::Integer:
        case ValueType::Float:
            if (type == ValueType::Integer ? IsInteger(TrimBlanks(value))
                                           : IsFloat(TrimBlanks(value))) {
                property.AddPart(ValueTypeName(type), TrimBlanks(value));
                return true;
            }
            return false;
        case ValueType::Unknown:
            break;
    }
    property.AddPart("unknown", value);
    return true;
}

// vCard 3.0 writes a position as "37.386013;-122.082932"; vCard 4.0 as a geo: URI.
std::optional<std::string> GeoUri(std::string_view value) {
    const std::size_t separator = value.find_first_of(";,");
    if (separator == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view latitude = TrimBlanks(value.substr(0, separator));
    const std::string_view longitude = TrimBlanks(value.substr(separator + 1));
    if (!IsFloat(latitude) || !IsFloat(longitude)) {
        return std::nullopt;
    }
    return "geo:" + std::string(latitude) + "," + std::string(longitude);
}

// The value type a known property's value gets when no VALUE parameter chooses one.
// Where a property takes text too, a value is a URI only when it is one as it stands (its
// escapes aside): "tel:+1 555" stays text rather than change to "tel:+1%20555".
ValueType DefaultValueType(const PropertyRule& rule, std::string_view value) {
    const std::string_view name = rule.name;
    const auto uriOrText = [value](bool looksLikeUri) {
        return looksLikeUri && IsUriAsItIs(UnescapedUri(value)) ? ValueType::Uri : ValueType::Text;
    };
    if (name == "TEL") {
        return uriOrText(StartsWithIgnoringCase(value, "tel:"));
    }
    if (name == "TZ") {
        return ReadUtcOffset(value) ? ValueType::UtcOffset : ValueType::Text;
    }
    if (name == "UID" || name == "RELATED" || name == "KEY") {
        return uriOrText(LooksLikeUri(value));
    }
    return rule.type;
}

// Adds the sex and identity of a GENDER, or the source and URI of a CLIENTPIDMAP; false when
// the first is none that the schema allows (a sex other than M, F, O, N, U or empty, a source
// that is no positive whole number) or a CLIENTPIDMAP has no URI.
bool AddPairValue(ValueLeaves& property, const PropertyRule& rule,
                  std::span<const std::string_view> parts) {
    const std::string first = Unescape(parts[0]);
    if (rule.name == "GENDER") {
        std::string sex(TrimBlanks(first));
        std::transform(sex.begin(), sex.end(), sex.begin(), AsciiUpper<char>);
        if (sex.size() > 1 || std::string_view("MFONU").find(sex) == std::string_view::npos) {
            return false;
        }
        property.Add("sex", std::move(sex));
        if (parts.size() > 1) {
            property.AddUnescaped("identity", parts[1]);
        }
        return true;
    }
    const std::string_view source = TrimBlanks(first);
    if (parts.size() < 2 || !IsInteger(source) || source[0] == '+' || source[0] == '-' ||
        source.find_first_not_of('0') == std::string_view::npos) {
        return false;
    }
    property.Add("sourceid", std::string(source));
    property.Add("uri", UriOfValue(parts[1]));
    return true;
}

// Adds a name's or address's components, or a pair's (see AddPairValue, whose false it
// returns); parts is room for cutting the value.
bool AddStructuredValue(ValueLeaves& property, const PropertyRule& rule, std::string_view value,
                        std::vector<std::string_view>& parts) {
    const std::span<const std::string_view> names = rule.components;
    // The room that a value of very many components took is given back.
    constexpr std::size_t kKeptParts = 64;
    if (parts.capacity() > kKeptParts) {
        parts = std::vector<std::string_view>();
    }
    SplitComponents(value, parts);
    // Exports often end the value with more separators than it has components
    // ("N:Doe;John;;;;"): empty components past the last one say nothing and are dropped;
    // any other text there stays in the last component, so that nothing is lost.
    while (parts.size() > names.size() && parts.back().empty()) {
        parts.pop_back();
    }
    if (parts.size() > names.size()) {
        const std::string_view last = parts[names.size() - 1];
        const std::string_view end = parts.back();
        parts[names.size() - 1] = std::string_view(
            last.data(), static_cast<std::size_t>(end.data() - last.data()) + end.size());
        parts.resize(names.size());
    }
    if (rule.shape == Shape::Pair) {
        return AddPairValue(property, rule, parts);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string_view part = i < parts.size() ? parts[i] : std::string_view();
        ForEachUnescapedPart(part, ',',
                             [&](std::string_view item) { property.AddUnescaped(names[i], item); });
    }
    return true;
}

// How a known property's value went into its element.
enum class ValueFit {
    Honoured,    // as VALUE chose, or without VALUE
    Kept,        // VALUE chose a type the property does not take or the value does not fit:
                 // the parameter is kept in x-value
    Unwritable,  // no value type the schema lets the property take fits the value
};

// The text of a KIND: a word of letters, digits and "-" ("individual", "x-robot").
bool IsKindWord(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-';
    });
}

// Adds the value of a known property. parts is room for cutting a structured value.
ValueFit AddKnownValue(ValueLeaves& property, std::vector<std::string_view>& parts,
                       const PropertyRule& rule, const Parameters& parameters,
                       std::string_view value) {
    const std::optional<ValueType> chosen = parameters.value;
    const ValueFit fit = !chosen || chosen == rule.type ? ValueFit::Honoured : ValueFit::Kept;
    switch (rule.shape) {
        case Shape::Components:
        case Shape::Pair:
            return AddStructuredValue(property, rule, value, parts) ? fit : ValueFit::Unwritable;
        case Shape::CommaList:
        case Shape::SemicolonList:
            ForEachUnescapedPart(
                value, rule.shape == Shape::CommaList ? ',' : ';',
                [&](std::string_view item) { property.AddUnescaped("text", item); });
            return fit;
        case Shape::Single:
            break;
    }
    if (rule.name == "KIND" && !IsKindWord(Unescape(value))) {
        return ValueFit::Unwritable;
    }
    ValueType type = DefaultValueType(rule, value);
    bool honoured = !chosen;
    if (chosen) {
        const bool isDate =
            chosen == ValueType::Date || chosen == ValueType::DateTime || chosen == ValueType::Time;
        if (chosen == rule.type || (rule.others & TypeBit(*chosen)) != 0) {
            type = *chosen;
            honoured = true;
        } else if (isDate && rule.type == ValueType::DateAndOrTime) {
            type = ValueType::DateAndOrTime;
            honoured = true;
        }
    }
    if (rule.name == "GEO" && type == ValueType::Uri && !LooksLikeUri(value)) {
        if (const std::optional<std::string> uri = GeoUri(value)) {
            property.Add("uri", *uri);
            return honoured ? ValueFit::Honoured : ValueFit::Kept;
        }
        return ValueFit::Unwritable;
    }
    if (AddTypedValue(property, type, value)) {
        return honoured ? ValueFit::Honoured : ValueFit::Kept;
    }
    // The value fits no type the property was given: text, where the property takes it.
    if (rule.type != ValueType::Text && (rule.others & TypeBit(ValueType::Text)) == 0) {
        return ValueFit::Unwritable;
    }
    AddTypedValue(property, ValueType::Text, value);
    return chosen == ValueType::Text ? ValueFit::Honoured : ValueFit::Kept;
}

// Adds an inline picture, sound or key: a data: URI with the media type that MEDIATYPE or a
// type word names, or that the bytes show.
void AddDataUri(ValueLeaves& property, std::string_view name, const Parameters& parameters,
                std::string_view base64Text) {
    std::string uri = "data:";
    if (!parameters.mediatype.empty()) {
        uri += PercentEncoded(parameters.mediatype.front());
    } else if (!parameters.typeMediaType.empty()) {
        uri += PercentEncoded(parameters.typeMediaType);
    } else {
        uri += SniffedMediaType(base64Text);
    }
    uri += ";base64,";
    // A picture runs to many kilobytes, and its lines are already joined: most often it is
    // plain base64, which one look at the whole text shows, and it is written as it is.
    if (IsPlainXmlText(base64Text)) {
        property.AddJoined(name, std::move(uri), base64Text, true);
        return;
    }
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    if (std::string_view(" \t\r\n").find_first_of(base64Text) == std::string_view::npos) {
        property.AddJoined(name, std::move(uri), base64Text, false);
        return;
    }
    uri.reserve(uri.size() + base64Text.size());
    for (auto at = base64Text.begin(); at != base64Text.end();) {
        const auto blank = std::find_if(at, base64Text.end(), isBlank);
        uri.append(at, blank);
        at = blank == base64Text.end() ? blank : blank + 1;
    }
    property.Add(name, std::move(uri));
}

// ---- Properties ------------------------------------------------------------------------------

bool IsAgentUri(const Property& property, const Parameters& parameters) {
    const std::string_view value = TrimBlanks(property.value);
    return !property.base64 && !value.empty() &&
           (parameters.value == ValueType::Uri ||
            (!parameters.value && LooksLikeUri(value) && !StartsWithIgnoringCase(value, "BEGIN:")));
}

bool HasParameter(const Property& property, std::string_view name) {
    return std::any_of(property.parameters.begin(), property.parameters.end(),
                       [&](const Parameter& p) { return EqualsIgnoreAsciiCase(p.name, name); });
}

// Whether the property's parameters say nothing to the writing of its name and value, so that
// their element is the same wherever the same parameters stand with the same rule: no VALUE,
// no label moved to it, no picture, no agent.
bool ParametersStandAlone(const Property& property, const PropertyRule* rule,
                          const Property* label) {
    return label == nullptr && !property.base64 && !(rule && rule->media) &&
           !EqualsIgnoreAsciiCase(property.name, "AGENT") && !HasParameter(property, "VALUE");
}

// The parameters elements of properties whose parameters stand alone, each written once:
// exports repeat a few sets of type words ("TYPE=CELL,VOICE") on most of their properties.
// A set is known by the property's rule, the depth and the parameters as written; only short
// sets are kept, so that the table stays small whatever the cards hold.
class ParameterElements {
  public:
    // The parameters element of the property, indented from depth (empty when it has no
    // parameter to write), or nothing when its set is too long to be kept. read is room for
    // reading the parameters, left as it was or as ReadParameters leaves it.
    const std::string* For(const Property& property, const PropertyRule* rule, int depth,
                           Parameters& read) {
        // Most properties of a card have no parameter at all: nothing to look up.
        if (property.parameters.empty()) {
            static const std::string kNone;
            return &kNone;
        }
        if (!MakeKey(property, rule, depth)) {
            return nullptr;
        }
        if (const auto found = elements_.find(key_); found != elements_.end()) {
            return &found->second;
        }
        ReadParameters(property, rule, read);
        std::string element;
        if (!read.Empty()) {
            XmlOut xml;
            AppendParameters(xml, depth, read, rule);
            xml.MoveTo(element);
        }
        // A file of ever new parameters does not make the table grow without end.
        if (elements_.size() >= kMostElements) {
            elements_.clear();
        }
        return &elements_.emplace(key_, std::move(element)).first->second;
    }

  private:
    static constexpr std::size_t kMostElements = 1024;
    static constexpr std::size_t kLongestKey = 255;

    // Sets key_ to the key of the property's set; false when the set is too long to be kept.
    // Every text of the key follows its length, and the values of a parameter their count,
    // each in one byte (a key that is kept is shorter than 256 bytes), so that no two sets
    // have one key. The set is measured before the key is made, so that a long one is not
    // copied for nothing.
    bool MakeKey(const Property& property, const PropertyRule* rule, int depth) {
        std::size_t length = sizeof rule + 1;
        for (const Parameter& parameter : property.parameters) {
            length += 2 + parameter.name.size();
            for (const std::string& value : parameter.values) {
                length += 1 + value.size();
            }
        }
        if (length > kLongestKey) {
            return false;
        }
        key_.assign(reinterpret_cast<const char*>(&rule), sizeof rule);
        key_ += static_cast<char>(depth);
        for (const Parameter& parameter : property.parameters) {
            AddToKey(parameter.name);
            AddToKey(parameter.values.size());
            for (const std::string& value : parameter.values) {
                AddToKey(value);
            }
        }
        return true;
    }

    void AddToKey(std::size_t count) { key_ += static_cast<char>(count); }

    void AddToKey(std::string_view text) {
        AddToKey(text.size());
        key_ += text;
    }

    std::string key_;
    std::unordered_map<std::string, std::string> elements_;
};

// What the writing of one property needs besides the output, handed on from property to
// property and from card to card so that its memory is used again.
struct PropertyRoom {
    Parameters parameters;
    ValueLeaves value;
    std::vector<std::string_view> components;  // of a name or address
    ParameterElements parameterElements;
};

// Appends the property's element, indented from depth; label is the LABEL moved to it, if any.
void AppendProperty(XmlOut& out, int depth, const Property& property, const Property* label,
                    ParameterReuse reuse, PropertyRoom& room) {
    Parameters& parameters = room.parameters;
    ValueLeaves& value = room.value;
    const PropertyRule* rule = RuleFor(property.name);
    const std::string* parameterElement =
        reuse == ParameterReuse::Reused && ParametersStandAlone(property, rule, label)
            ? room.parameterElements.For(property, rule, depth + 1, parameters)
            : nullptr;
    if (parameterElement != nullptr) {
        // A set that stands alone holds nothing that the name and value read below (VALUE, a
        // media type, a label): they are read as empty.
        parameters.Clear();
    } else {
        ReadParameters(property, rule, parameters);
    }
    NamedTag element;
    if (EqualsIgnoreAsciiCase(property.name, "AGENT") && IsAgentUri(property, parameters)) {
        // An agent named by a URI is a related entity of type "agent" in vCard 4.0.
        rule = RuleFor("RELATED");
        ReadParameters(property, rule, parameters);
        parameters.types.insert(parameters.types.begin(), "agent");
        parameters.value = ValueType::Uri;
        element.name = "related";
    } else if (rule) {
        element.name = rule->element;
    } else {
        element = NamedXmlTag(property.name, "x-property");
    }
    if (label) {
        parameters.label.push_back(Unescape(label->value));
    }
    if (property.base64 && rule && rule->media && !parameters.typeMediaType.empty()) {
        // The data: URI carries the media type.
    } else if (!parameters.typeMediaType.empty()) {
        parameters.mediatype.push_back(parameters.typeMediaType);
    }
    // The value comes first, so that a VALUE it could not follow is kept as a parameter.
    value.Clear();
    ValueFit fit = ValueFit::Honoured;
    if (property.base64) {
        if (rule && rule->type != ValueType::Uri && (rule->others & TypeBit(ValueType::Uri)) == 0) {
            fit = ValueFit::Unwritable;
        } else {
            AddDataUri(value, rule ? "uri" : "unknown", parameters, property.value);
        }
    } else if (rule) {
        fit = AddKnownValue(value, room.components, *rule, parameters, property.value);
    } else if (!parameters.value || !AddTypedValue(value, *parameters.value, property.value)) {
        fit = parameters.value ? ValueFit::Kept : ValueFit::Honoured;
        value.AddPart("unknown", property.value);
    }
    if (fit == ValueFit::Unwritable) {
        // A value that no type the schema lets the property take can hold (REV:0, a LANG
        // that is no language tag, a picture in a NOTE) makes the property an extension
        // property of its name with "x-", its value as written in unknown: nothing is lost
        // and the standard part stays valid.
        rule = nullptr;
        element = NamedTag{"x-" + Lower(property.name), {}, {}};
        parameterElement = nullptr;
        ReadParameters(property, nullptr, parameters);
        value.Clear();
        if (property.base64) {
            AddDataUri(value, "unknown", parameters, property.value);
        } else {
            value.AddPart("unknown", property.value);
        }
        fit = parameters.valueWritten.empty() ? ValueFit::Honoured : ValueFit::Kept;
    }
    if (fit == ValueFit::Kept) {
        parameters.valueName = parameters.valueWritten;
    }
    const bool withParameters =
        parameterElement != nullptr ? !parameterElement->empty() : !parameters.Empty();
    if (!withParameters && value.size() <= 1) {
        // Without parameters, the one value stays on the line of its property.
        AppendXmlLeafParent(out, depth, element.Tag(), value.size(),
                            [&](XmlOut& to, std::size_t i) { value.AppendLeaf(to, i); });
        return;
    }
    AppendXmlIndent(out, depth);
    AppendXmlStartTag(out, element.Tag(), TagForm::Open);
    out.Append('\n');
    if (parameterElement != nullptr) {
        out.Append(*parameterElement);
    } else if (withParameters) {
        AppendParameters(out, depth + 1, parameters, rule);
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
        AppendXmlIndent(out, depth + 1);
        value.AppendLeaf(out, i);
        out.Append('\n');
    }
    AppendXmlIndent(out, depth);
    AppendXmlEndTag(out, element.name);
    out.Append('\n');
}

// The type words of an address or label, lower-case, sorted and each followed by a NUL, PREF
// left out: one text that is the same for the same words.
std::string AddressTypeWords(const Property& property) {
    std::vector<std::string> words;
    for (const Parameter& parameter : property.parameters) {
        if (!EqualsIgnoreAsciiCase(parameter.name, "TYPE")) {
            continue;
        }
        for (const std::string& value : parameter.values) {
            std::string word = Lower(value);
            if (!word.empty() && word != "pref") {
                AddOnce(words, std::move(word));
            }
        }
    }
    std::sort(words.begin(), words.end());
    std::string key;
    for (const std::string& word : words) {
        key.append(word).push_back('\0');
    }
    return key;
}

bool HasOnlyTypeParameters(const Property& property) {
    return std::all_of(property.parameters.begin(), property.parameters.end(),
                       [](const Parameter& p) {
                           return EqualsIgnoreAsciiCase(p.name, "TYPE") ||
                                  EqualsIgnoreAsciiCase(p.name, "ENCODING") ||
                                  EqualsIgnoreAsciiCase(p.name, "CHARSET");
                       });
}

// In a card's list by property, where no property is meant.
constexpr std::size_t kNoProperty = static_cast<std::size_t>(-1);

// The addresses of a card that may still take a label, in card order, under one key each:
// taking one from a key's line skips those that another key's line has given a label since.
class FreeAddresses {
  public:
    void Add(std::string key, std::size_t address) {
        lines_[std::move(key)].addresses.push_back(address);
    }

    // The first address under the key that has no label yet, if any.
    std::optional<std::size_t> First(const std::string& key,
                                     const std::vector<std::size_t>& labelOf) {
        const auto found = lines_.find(key);
        if (found == lines_.end()) {
            return std::nullopt;
        }
        Line& line = found->second;
        while (line.next < line.addresses.size() &&
               labelOf[line.addresses[line.next]] != kNoProperty) {
            ++line.next;
        }
        if (line.next == line.addresses.size()) {
            return std::nullopt;
        }
        return line.addresses[line.next];
    }

  private:
    struct Line {
        std::vector<std::size_t> addresses;
        std::size_t next = 0;  // the addresses before it all have a label
    };
    std::unordered_map<std::string, Line> lines_;
};

// vCard 4.0 has no LABEL property: a delivery label is the LABEL parameter of its address.
// Each vCard 3.0 LABEL goes to the first address in its group, or else to the first address
// with the same type words, that has no label yet; labelOf gives, by property, the LABEL
// moved to an address, and a LABEL that found its address is marked as written there. The
// free addresses are gathered first, by group and by type words, so that a card of many
// addresses and labels takes no longer than its length.
void MoveLabelsToAddresses(const Card& card, std::vector<std::size_t>& labelOf,
                           std::vector<char>& movedAway) {
    const std::vector<Property>& properties = card.properties;
    FreeAddresses byGroup;
    FreeAddresses byWords;
    for (std::size_t a = 0; a < properties.size(); ++a) {
        const Property& address = properties[a];
        if (EqualsIgnoreAsciiCase(address.name, "ADR") && !HasParameter(address, "LABEL")) {
            if (!address.group.empty()) {
                byGroup.Add(Lower(address.group), a);
            }
            byWords.Add(AddressTypeWords(address), a);
        }
    }
    for (std::size_t l = 0; l < properties.size(); ++l) {
        const Property& label = properties[l];
        if (!EqualsIgnoreAsciiCase(label.name, "LABEL") || label.base64 ||
            !HasOnlyTypeParameters(label)) {
            continue;
        }
        std::optional<std::size_t> address;
        if (!label.group.empty()) {
            address = byGroup.First(Lower(label.group), labelOf);
        }
        if (!address) {
            address = byWords.First(AddressTypeWords(label), labelOf);
        }
        if (address) {
            labelOf[*address] = l;
            movedAway[l] = true;
        }
    }
}

// A group name's hash, ASCII case ignored ("item1" is "ITEM1").
std::size_t GroupNameHash(std::string_view name) {
    std::size_t hash = 14695981039346656037ULL;
    for (const char c : name) {
        hash = (hash ^ static_cast<unsigned char>(AsciiLower(c))) * 1099511628211ULL;
    }
    return hash;
}

// What the writing of one card needs for each of its properties, handed on from card to card
// so that its memory is used again.
struct CardRoom {
    std::vector<std::size_t> labelOf;  // for an address, the LABEL moved to it
    std::vector<char> skipped;         // not written in its own place
    // For a property of a group, the next property of the same group, or none.
    std::vector<std::size_t> nextInGroup;
    // While the groups are linked: the last property seen of each group, in a table of slots
    // found by the group's name, each the property's index plus one, or 0 when free.
    std::vector<std::size_t> lastOfGroup;

    // Ready for a card of count properties.
    void Prepare(std::size_t count) {
        labelOf.assign(count, kNoProperty);
        skipped.assign(count, false);
        nextInGroup.assign(count, kNoProperty);
    }
};

// Links each property of a group to the next one of the same group (ASCII case ignored), in
// one pass over the card of which grouped properties have a group; lastOfGroup is room for
// it. The table's slots are at most half taken, so that a name is found in a few steps.
void LinkGroups(const std::vector<Property>& properties, std::size_t grouped,
                std::vector<std::size_t>& nextInGroup, std::vector<std::size_t>& lastOfGroup) {
    lastOfGroup.assign(std::bit_ceil(grouped * 2), 0);
    const std::size_t mask = lastOfGroup.size() - 1;
    for (std::size_t i = 0; i < properties.size(); ++i) {
        const std::string& group = properties[i].group;
        if (group.empty()) {
            continue;
        }
        std::size_t slot = GroupNameHash(group) & mask;
        while (lastOfGroup[slot] != 0 &&
               !EqualsIgnoreAsciiCase(properties[lastOfGroup[slot] - 1].group, group)) {
            slot = (slot + 1) & mask;
        }
        if (lastOfGroup[slot] != 0) {
            nextInGroup[lastOfGroup[slot] - 1] = i;
        }
        lastOfGroup[slot] = i + 1;
    }
}

// The LABEL moved to the property at index, if any.
const Property* LabelOf(const std::vector<Property>& properties,
                        const std::vector<std::size_t>& labelOf, std::size_t index) {
    return labelOf[index] == kNoProperty ? nullptr : &properties[labelOf[index]];
}

}  // namespace

struct XCardRoom::Rooms {
    CardRoom card;
    PropertyRoom property;
};

XCardRoom::XCardRoom() : rooms_(std::make_unique<Rooms>()) {}

XCardRoom::~XCardRoom() = default;

void XCardRoom::Reset() {
    constexpr std::size_t kKeptProperties = 4096;
    if (rooms_->card.labelOf.capacity() > kKeptProperties) {
        rooms_->card = CardRoom();
    }
}

bool AppendXCard(XmlOut& xml, const Card& card, XCardRoom& room, ParameterReuse reuse) {
    const std::vector<Property>& properties = card.properties;
    CardRoom& cardRoom = room.rooms_->card;
    cardRoom.Prepare(properties.size());
    std::vector<std::size_t>& labelOf = cardRoom.labelOf;
    std::vector<char>& skipped = cardRoom.skipped;
    std::size_t grouped = 0;
    bool labelled = false;
    for (std::size_t i = 0; i < properties.size(); ++i) {
        skipped[i] = EqualsIgnoreAsciiCase(properties[i].name, "VERSION");
        grouped += properties[i].group.empty() ? 0 : 1;
        labelled = labelled || EqualsIgnoreAsciiCase(properties[i].name, "LABEL");
    }
    if (labelled) {
        MoveLabelsToAddresses(card, labelOf, skipped);
    }
    if (grouped != 0) {
        LinkGroups(properties, grouped, cardRoom.nextInGroup, cardRoom.lastOfGroup);
    }

    const std::size_t start = xml.Size();
    xml.Append("  <vcard>\n");
    const std::size_t childrenStart = xml.Size();
    PropertyRoom& propertyRoom = room.rooms_->property;
    for (std::size_t i = 0; i < properties.size(); ++i) {
        if (skipped[i]) {
            continue;
        }
        const Property& property = properties[i];
        if (property.group.empty()) {
            AppendProperty(xml, 2, property, LabelOf(properties, labelOf, i), reuse, propertyRoom);
            continue;
        }
        // Every property of the group, in the place of the first of them.
        AppendXmlIndent(xml, 2);
        AppendXmlStartTag(xml, XmlTag{"group", "name", property.group}, TagForm::Open);
        xml.Append('\n');
        for (std::size_t j = i; j != kNoProperty; j = cardRoom.nextInGroup[j]) {
            if (!skipped[j]) {
                AppendProperty(xml, 3, properties[j], LabelOf(properties, labelOf, j), reuse,
                               propertyRoom);
                skipped[j] = true;
            }
        }
        xml.Append("    </group>\n");
    }
    // A card with nothing but its version says nothing: it is left out, as xCard has no
    // empty vcard.
    if (xml.Size() == childrenStart) {
        xml.CutTo(start);
        return false;
    }
    xml.Append("  </vcard>\n");
    return true;
}

bool AppendXCard(std::string& out, const Card& card, ParameterReuse reuse) {
    XmlOut xml;
    XCardRoom room;
    const bool written = AppendXCard(xml, card, room, reuse);
    xml.MoveTo(out);
    return written;
}

}  // namespace tolvanex
