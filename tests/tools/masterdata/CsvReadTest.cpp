/*
 * Checks CSV reading in its two steps: parseCsv splits text into a header and records that
 * remember their line, and readTable matches them to a table's schema and converts the cells.
 * Refusals arrive as MasterDataError, and the tests compare the whole message, so its wording,
 * file, line and column are all fixed here. The schemas come from findTable, so renaming a column
 * of bullets or sounds can break these tests.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tools/masterdata/Csv.h"
#include "tools/masterdata/MasterData.h"

namespace masterdata {
namespace {

// Returns the message of a MasterDataError, or "" if nothing was thrown, so input accepted by
// mistake fails the comparison. Other exceptions pass through to the test framework.
std::string problemsOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const MasterDataError& error) {
        return error.what();
    }
    return "";
}

TEST(CsvParse, QuotedFieldsSpanLinesAndKeepTheirRecordLine) {
    // The text starts with a UTF-8 byte order mark, which must not become part of the first header
    // cell, and mixes CRLF with LF line ends. Doubled quotes inside a quoted field stand for one.
    const CsvFile file = parseCsv("\xEF\xBB\xBFid,name\r\n1,\"a, \"\"b\"\"\nc\"\n\n2,plain\n", "t.csv");
    ASSERT_EQ(file.header.cells, (std::vector<std::string>{"id", "name"}));
    ASSERT_EQ(file.records.size(), 2u);
    EXPECT_EQ(file.records[0].line, 2);
    EXPECT_EQ(file.records[0].cells[1], "a, \"b\"\nc");
    EXPECT_EQ(file.records[1].line, 5);  // after the quoted line break and a blank line
    EXPECT_EQ(file.records[1].cells, (std::vector<std::string>{"2", "plain"}));
}

TEST(CsvParse, EmptyCellsAndFieldRoundTrip) {
    // Two commas make a record of three empty cells, whereas a blank line, as in the test above,
    // makes no record.
    const CsvFile file = parseCsv("a,b,c\n,,\n", "t.csv");
    ASSERT_EQ(file.records.size(), 1u);
    EXPECT_EQ(file.records[0].cells, (std::vector<std::string>{"", "", ""}));
    // Each value needs care in its own way: a separator, a quote, a line break, or outer spaces
    // that must not be trimmed.
    for (const std::string value : {"plain", "with,comma", "with \"quote\"", "two\nlines", " padded "}) {
        const CsvFile parsed = parseCsv("h\n" + csvField(value) + "\n", "t.csv");
        ASSERT_EQ(parsed.records.size(), 1u) << value;
        EXPECT_EQ(parsed.records[0].cells[0], value);
    }
}

TEST(CsvParse, RefusesBrokenFilesWithTheirLine) {
    // The line reported is the one where the quote opens, not the end of the file where the parser
    // notices.
    EXPECT_EQ(problemsOf([] { parseCsv("id\n1\n\"open\n", "t.csv"); }), "t.csv:3: a quoted field is not closed");
    EXPECT_EQ(problemsOf([] { parseCsv("id\n\"x\"y\n", "t.csv"); }),
              "t.csv:2: text follows the closing quote of a field");
    EXPECT_EQ(problemsOf([] { parseCsv("id\nok\n\xFF\n", "t.csv"); }), "t.csv:3: the file is not valid UTF-8");
    EXPECT_EQ(problemsOf([] { parseCsv("", "t.csv"); }), "t.csv: the file has no header row");
}

// One broken table text and the complete message it must give; each text has a single fault, so
// one message is enough.
struct CellCase {
    const char* csv;
    const char* problem;
};

class TableReadRefuses : public testing::TestWithParam<CellCase> {};

TEST_P(TableReadRefuses, NamesFileLineAndColumn) {
    const TableSchema& schema = *findTable("bullets");
    // {true} lets the short headers pass. Without it the columns they leave out would be reported
    // as missing.
    EXPECT_EQ(problemsOf([&] { readTable(schema, GetParam().csv, "bullets.csv", {true}); }), GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, TableReadRefuses,
    testing::Values(
        CellCase{"id,area\n1,0\nx,0\n", "bullets.csv:3: column id: \"x\" is not a 32-bit integer"},
        CellCase{"id,area\n2147483648,0\n", "bullets.csv:2: column id: \"2147483648\" is not a 32-bit integer"},
        CellCase{"id,area\n1.5,0\n", "bullets.csv:2: column id: \"1.5\" is not a 32-bit integer"},
        CellCase{"id,pixel_per_sec\n1,fast\n", "bullets.csv:2: column pixel_per_sec: \"fast\" is not a number"},
        CellCase{"id,pixel_per_sec\n1,nan\n", "bullets.csv:2: column pixel_per_sec: \"nan\" is not a number"},
        CellCase{"id,pixel_per_sec\n1,\n", "bullets.csv:2: column pixel_per_sec: \"\" is not a number"},
        CellCase{"id,speed\n1,2\n", "bullets.csv:1: column speed: is not a column of table bullets"},
        CellCase{"id,id\n1,2\n", "bullets.csv:1: column id: appears twice in the header"},
        CellCase{"id,area\n1\n", "bullets.csv:2: has 1 cells, the header has 2"}));

TEST(TableRead, FullDataNeedsEveryColumnWhileFixturesGetDefaults) {
    const TableSchema& schema = *findTable("sounds");
    EXPECT_EQ(problemsOf([&] { readTable(schema, "name\nse/a.wav\n", "sounds.csv"); }),
              "sounds.csv:1: column importance: is missing from the header");

    const Table table = readTable(schema, "name\nse/a.wav\n", "sounds.csv", {true});
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.text(table.rows[0], "name"), "se/a.wav");
    EXPECT_EQ(table.integer(table.rows[0], "importance"), 0);
}

// The header puts pixel_per_sec before id, which shows that values are looked up by column name. A
// leading plus and an exponent are accepted: -2.5e1 reads as -25.
TEST(TableRead, TypedValues) {
    const Table table =
        readTable(*findTable("bullets"), "pixel_per_sec,id,resource\n-2.5e1,+7,\"a,b\"\n", "bullets.csv", {true});
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.integer(table.rows[0], "id"), 7);
    EXPECT_DOUBLE_EQ(table.real(table.rows[0], "pixel_per_sec"), -25.0);
    EXPECT_EQ(table.text(table.rows[0], "resource"), "a,b");
}

}  // namespace
}  // namespace masterdata
