#pragma once

#include <string>
#include <string_view>
#include <vector>

// The master tables as the game reads them: table names, column names and column types. The CSV
// sources, the builder and the generator all follow this one list, so a column the models read
// can never be missing from data.db.
namespace masterdata {

enum class ColumnType { Integer, Real, Text };

struct Column {
    std::string name;
    ColumnType type;
};

struct TableSchema {
    std::string name;  // table name, and the CSV file name without ".csv"
    std::vector<Column> columns;

    // Index of the column, or -1.
    int indexOf(std::string_view column) const;
};

// Every master table, in a fixed order.
const std::vector<TableSchema>& masterTables();

// The table of that name, or null.
const TableSchema* findTable(std::string_view name);

const char* typeName(ColumnType type);

}  // namespace masterdata
