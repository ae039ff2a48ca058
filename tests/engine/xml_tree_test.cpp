#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "xml_tree.h"

namespace tolvanex {
namespace {

std::string LeafParent(const XmlTag& tag, const std::vector<std::string>& texts) {
    std::string out;
    AppendXmlLeafParent(out, 1, tag, texts.size(), [&](std::string& to, std::size_t i) {
        AppendXmlLeaf(to, "text", texts[i]);
    });
    return out;
}

TEST(XmlTree, AnElementWithoutChildrenClosesItself) {
    EXPECT_EQ(LeafParent(XmlTag{"a"}, {}), "  <a/>\n");
}

TEST(XmlTree, AnEmptyLeafClosesItself) {
    std::string out;
    AppendXmlLeaf(out, "unknown", "");
    EXPECT_EQ(out, "<unknown/>");
}

TEST(XmlTree, OneLeafChildStaysOnTheLineOfItsParent) {
    EXPECT_EQ(LeafParent(XmlTag{"fn"}, {"Ann"}), "  <fn><text>Ann</text></fn>\n");
}

TEST(XmlTree, OtherChildrenGoOnLinesOfTheirOwn) {
    EXPECT_EQ(LeafParent(XmlTag{"nickname"}, {"Al", "", "B&B"}),
              "  <nickname>\n"
              "    <text>Al</text>\n"
              "    <text/>\n"
              "    <text>B&amp;B</text>\n"
              "  </nickname>\n");
}

TEST(XmlTree, AttributeValuesKeepQuotesTabsAndLineBreaks) {
    EXPECT_EQ(LeafParent(XmlTag{"group", "name", "a\"b\tc\r\nd<&>"}, {}),
              "  <group name=\"a&quot;b&#9;c&#13;&#10;d&lt;&amp;&gt;\"/>\n");
}

TEST(XmlTree, TextKeepsQuotesAndTabs) {
    std::string out;
    AppendXmlText(out, "\"a\"\tb", false);
    EXPECT_EQ(out, "\"a\"\tb");
}

}  // namespace
}  // namespace tolvanex
