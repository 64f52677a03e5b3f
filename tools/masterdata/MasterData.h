#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/masterdata/Problem.h"
#include "tools/masterdata/Schema.h"

namespace masterdata {

// One typed cell: integers and reals are parsed from their CSV text, texts kept as they are.
struct Value {
    std::int64_t integer = 0;
    double real = 0.0;
    std::string text;
};

struct Row {
    int line = 0;               // line of the record in its CSV file
    std::vector<Value> values;  // in the order of the table's schema columns
};

// One master table read from its CSV file, in file order.
struct Table {
    const TableSchema* schema = nullptr;
    std::string file;  // e.g. "levels.csv"
    std::vector<Row> rows;

    std::int64_t integer(const Row& row, std::string_view column) const;
    double real(const Row& row, std::string_view column) const;
    const std::string& text(const Row& row, std::string_view column) const;
};

struct MasterData {
    std::map<std::string, Table> tables;  // by table name

    const Table* find(std::string_view name) const;
};

struct ReadOptions {
    // Fixtures state only the columns they care about: the others get 0, 0.0 or "" (and every
    // table without a source is created empty). A full data set leaves this off, so every column
    // and every table has to be there.
    bool fillMissing = false;
};

// Parses one table from CSV text. Throws MasterDataError with every problem of the file: unknown or
// missing columns, duplicated headers, records with the wrong number of cells, cells that are not
// a 32-bit integer or a finite number where the column needs one.
Table readTable(const TableSchema& schema, std::string_view csvText, const std::string& fileName,
                const ReadOptions& options = {});

// Reads "<table>.csv" for every master table from the folder. Throws MasterDataError with the
// problems of all files (missing files and files that are no master table included).
MasterData readDirectory(const std::filesystem::path& folder, const ReadOptions& options = {});

// Reads tables from CSV texts keyed by table name; with fillMissing, tables not given are empty.
MasterData readTexts(const std::map<std::string, std::string>& csvByTable, const ReadOptions& options = {});

}  // namespace masterdata
