#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvanex {

// One element of the document being built. A leaf holds text; an element with one leaf
// child is written on one line, any other on one line per child.
struct XmlElement {
    std::string name;
    std::string attributeName;  // the one attribute, when not empty
    std::string attributeValue;
    std::string text;
    std::vector<XmlElement> children;

    XmlElement& Add(std::string childName, std::string childText = {}) {
        children.push_back(XmlElement{std::move(childName), {}, {}, std::move(childText), {}});
        return children.back();
    }
};

// Where escaped text goes: character data, or a double-quoted attribute value.
enum class XmlTextPlace { Content, AttributeValue };

// Appends text as XML character data or as a double-quoted attribute value. The result is always
// well-formed UTF-8: a byte that starts no valid UTF-8 sequence, a control character other than
// TAB, LF and CR, U+FFFE and U+FFFF become U+FFFD; LF and CR are written as references so that a
// reader gets them back unchanged.
void AppendXmlText(std::string& out, std::string_view text, XmlTextPlace place);

// Appends the element and its children, indented by two spaces per level from depth, each
// line ending in LF.
void AppendXmlElement(std::string& out, const XmlElement& element, int depth);

}  // namespace tolvanex
