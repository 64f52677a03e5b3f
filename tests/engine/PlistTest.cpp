/*
 * Parses property lists from strings and checks the resulting value tree, the key order and the
 * error texts. A helper wraps a fragment in the standard header, so a test spells out just the
 * value it is about. Successful parses are read through typed accessors, and failed ones through
 * the error string, which starts with the document name given to the parser.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/PropertyList.h"

namespace {

using engine::PlistValue;
using engine::PropertyList;

std::string wrap(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">" +
           body + "</plist>";
}

TEST(Plist, ReadsEveryValueTypeIntoATree) {
    const std::string xml = wrap(R"(
        <dict>
            <key>name</key><string>Fish &amp; Chips</string>
            <key>empty</key><string/>
            <key>count</key><integer> -42 </integer>
            <key>big</key><integer>9007199254740993</integer>
            <key>ratio</key><real>0.75</real>
            <key>on</key><true/>
            <key>off</key><false/>
            <key>when</key><date>2026-12-27T14:30:00Z</date>
            <key>blob</key><data>
                SGVs
                bG8=
            </data>
            <key>list</key>
            <array>
                <integer>1</integer>
                <dict><key>inner</key><string>deep</string></dict>
                <array/>
            </array>
            <key>name</key><string>second value</string>
        </dict>)");
    std::string error;
    const auto root = PropertyList::parse(xml, "test.plist", &error);
    ASSERT_TRUE(root) << error;
    ASSERT_TRUE(root->isDict());

    // A repeated key keeps its first place and takes the last value.
    EXPECT_EQ(root->asDict().front().first, "name");
    EXPECT_EQ(root->find("name")->asString(), "second value");
    EXPECT_TRUE(root->find("empty")->isString());
    EXPECT_EQ(root->find("empty")->asString(), "");
    // The spaces around the number in the document are ignored.
    EXPECT_EQ(root->find("count")->asInteger(), -42);
    // This is 2^53 + 1, which a double cannot hold; it would come back one lower if integers were
    // read through floating point.
    EXPECT_EQ(root->find("big")->asInteger(), 9007199254740993LL);
    EXPECT_DOUBLE_EQ(root->find("ratio")->asReal(), 0.75);
    EXPECT_TRUE(root->find("on")->asBoolean());
    EXPECT_TRUE(root->find("off")->isBoolean());
    EXPECT_FALSE(root->find("off")->asBoolean());
    ASSERT_TRUE(root->find("when")->isDate());
    EXPECT_EQ(root->find("when")->asString(), "2026-12-27T14:30:00Z");
    // Seconds since 1970 in UTC: 20814 whole days give 1798329600, and 14:30 adds 52200.
    EXPECT_EQ(root->find("when")->asDateSeconds(), 1798381800);
    ASSERT_TRUE(root->find("blob")->isData());
    // The encoded text is split over two indented lines, so whitespace inside the data has to be
    // skipped.
    EXPECT_EQ(root->find("blob")->asString(), "Hello");

    const auto& list = root->find("list")->asArray();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].asInteger(), 1);
    EXPECT_EQ(list[1].find("inner")->asString(), "deep");
    EXPECT_TRUE(list[2].isArray());
    EXPECT_TRUE(list[2].asArray().empty());

    EXPECT_EQ(root->find("missing"), nullptr);
    EXPECT_EQ(list[0].find("anything"), nullptr);  // not a dictionary
    // "name" appears twice in the document but once here, because the repeated key replaced the
    // value and added no entry.
    EXPECT_EQ(root->sortedKeys(), (std::vector<std::string>{"big", "blob", "count", "empty", "list", "name", "off",
                                                            "on", "ratio", "when"}));
}

TEST(Plist, SortedKeysUseByteOrder) {
    const auto root =
        PropertyList::parse(wrap("<dict><key>b.png</key><true/><key>\xC3\xA9.png</key><true/>"
                                 "<key>B.png</key><true/><key>a_10.png</key><true/>"
                                 "<key>a_2.png</key><true/></dict>"));
    ASSERT_TRUE(root);
    // Capitals come before lower case, and "a_10" before "a_2" because digits compare as
    // characters, not as numbers. The non-ASCII name comes last, which needs its bytes compared as
    // unsigned: as signed chars they would be negative and sort first.
    EXPECT_EQ(root->sortedKeys(), (std::vector<std::string>{"B.png", "a_10.png", "a_2.png", "b.png", "\xC3\xA9.png"}));
}

TEST(Plist, MalformedDocumentsGiveAClearError) {
    struct Case {
        std::string xml;
        // A part of the message that must appear somewhere in it, so the rest of the wording can
        // change.
        std::string expected;
    };
    std::string deep;
    // 5000 levels check that very deep nesting ends in an error and does not exhaust the stack.
    for (int i = 0; i < 5000; ++i) deep += "<array>";
    for (int i = 0; i < 5000; ++i) deep += "</array>";
    // Numbers must parse as a whole, so "12abc" is refused rather than read as 12, and
    // 99999999999999999999 is refused because it does not fit in 64 bits. A date with the right
    // shape but month 13 fails too.
    const std::vector<Case> cases = {
        {"<plist><dict><key>a</key>", "not well-formed XML"},
        {"", "not well-formed XML"},
        {wrap("<dict><key>a</key></dict>"), "key \"a\" has no value"},
        {wrap("<dict><key>a</key><key>b</key><true/></dict>"), "key \"a\" is followed by another key"},
        {wrap("<dict><string>x</string></dict>"), "must start with <key>"},
        {wrap("<dict><key>a</key><number>1</number></dict>"), "<number> at line 3: unknown element"},
        {wrap("<integer>12abc</integer>"), "\"12abc\" is not an integer"},
        {wrap("<integer>99999999999999999999</integer>"), "is not an integer"},
        {wrap("<real>fast</real>"), "\"fast\" is not a number"},
        {wrap("<date>yesterday</date>"), "\"yesterday\" is not a date"},
        {wrap("<date>2026-13-01T00:00:00Z</date>"), "is not a date"},
        {wrap("<data>SGVs*bG8=</data>"), "not base64"},
        {wrap("<true/><false/>"), "<plist> must hold exactly one value"},
        {wrap(""), "<plist> must hold exactly one value"},
        {wrap(deep), "not well-formed XML"},  // nesting beyond what the XML reader accepts
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(PropertyList::parse(c.xml, "sheet.plist", &error)) << c.xml;
        // Searching backwards from position 0 can match at the very start alone, which makes this
        // a prefix test.
        EXPECT_EQ(error.rfind("sheet.plist: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << "xml: " << c.xml << "\nerror: " << error;
    }
}

TEST(Plist, MissingFileIsNamedInTheError) {
    std::string error;
    EXPECT_FALSE(PropertyList::parseFile("lumaform/nowhere.plist", &error));
    // The path appears as the caller gave it, not as a resolved location.
    EXPECT_EQ(error, "lumaform/nowhere.plist: file not found");
}

}  // namespace
