#include <string>

#include <gtest/gtest.h>

#include "xml_tree.h"

namespace tolvanex {
namespace {

std::string Written(const XmlElement& element) {
    std::string out;
    AppendXmlElement(out, element, 1);
    return out;
}

TEST(XmlTree, AnEmptyLeafClosesItself) {
    EXPECT_EQ(Written(XmlElement{"a", {}, {}, {}, {}}), "  <a/>\n");
}

TEST(XmlTree, OneLeafChildStaysOnTheLineOfItsParent) {
    XmlElement element{"fn", {}, {}, {}, {}};
    element.Add("text", "Ann");
    EXPECT_EQ(Written(element), "  <fn><text>Ann</text></fn>\n");
}

TEST(XmlTree, OtherChildrenGoOnLinesOfTheirOwn) {
    XmlElement group{"group", "name", "item1", {}, {}};
    XmlElement& tel = group.Add("tel");
    tel.Add("parameters").Add("type").Add("text", "cell");
    tel.Add("text", "1");
    EXPECT_EQ(Written(group),
              "  <group name=\"item1\">\n"
              "    <tel>\n"
              "      <parameters>\n"
              "        <type><text>cell</text></type>\n"
              "      </parameters>\n"
              "      <text>1</text>\n"
              "    </tel>\n"
              "  </group>\n");
}

TEST(XmlTree, AttributeValuesKeepQuotesTabsAndLineBreaks) {
    EXPECT_EQ(Written(XmlElement{"group", "name", "a\"b\tc\r\nd<&>", {}, {}}),
              "  <group name=\"a&quot;b&#9;c&#13;&#10;d&lt;&amp;&gt;\"/>\n");
}

TEST(XmlTree, TextKeepsQuotesAndTabs) {
    std::string out;
    AppendXmlText(out, "\"a\"\tb", XmlTextPlace::Content);
    EXPECT_EQ(out, "\"a\"\tb");
}

}  // namespace
}  // namespace tolvanex
