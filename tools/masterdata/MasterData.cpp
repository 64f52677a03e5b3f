/*
 * Turns CSV text into typed tables checked against the schemas, and gives access to their cells by
 * column name. Both entry points, one for a folder and one for texts in memory, look for unknown
 * names first, then walk the schemas and hand each text to readTable, which maps the header and
 * converts the cells. Bad input is gathered as a list of problems and thrown together in one
 * MasterDataError, so a single run reports as much as it can and a caller does not get a partly
 * read set. Each table keeps a pointer to its schema, which therefore has to outlive it.
 */
#include "tools/masterdata/MasterData.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>

#include "tools/masterdata/Csv.h"

namespace masterdata {
namespace {

// Accepts a whole cell or nothing: "12x" stops before the end and is refused, as is an empty cell.
// The output stays untouched on failure.
bool parseInteger(const std::string& text, std::int64_t& out) {
    if (text.empty()) return false;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // from_chars does not take a leading plus, so it is skipped by hand.
    if (*begin == '+') ++begin;
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end) return false;
    // Parsing in 64 bits lets a value such as 2147483648 be read first and then refused here,
    // instead of being cut to 32 bits.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    out = value;
    return true;
}

bool parseReal(const std::string& text, double& out) {
    if (text.empty() || text.front() == ' ' || text.back() == ' ') return false;
    // Plain decimal notation only ("1.5", "-0.25", "2e3"); no hex, no inf or nan.
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
    }
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // otherwise refuse a good number.
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // The character filter lets through texts such as "1-2"; strtod stops after the 1 and the end
    // check refuses it. "1e999" overflows and is refused as out of range.
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value)) return false;
    out = value;
    return true;
}

// An unknown column here is a mistake in the calling code, not in the data, hence logic_error and
// not MasterDataError.
int columnIndex(const Table& table, std::string_view column) {
    const int index = table.schema->indexOf(column);
    if (index < 0) throw std::logic_error("table " + table.schema->name + " has no column " + std::string(column));
    return index;
}

std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw MasterDataError({{path.filename().string(), 0, "", "cannot be read"}});
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

Table emptyTable(const TableSchema& schema) { return Table{&schema, schema.name + ".csv", {}}; }

}  // namespace

// The index comes from this table's schema, so the row must belong to this table. The column is
// looked up by name on each call.
std::int64_t Table::integer(const Row& row, std::string_view column) const {
    return row.values[columnIndex(*this, column)].integer;
}

double Table::real(const Row& row, std::string_view column) const {
    return row.values[columnIndex(*this, column)].real;
}

const std::string& Table::text(const Row& row, std::string_view column) const {
    return row.values[columnIndex(*this, column)].text;
}

// Returns null when the set holds no table of that name.
const Table* MasterData::find(std::string_view name) const {
    const auto it = tables.find(std::string(name));
    return it == tables.end() ? nullptr : &it->second;
}

// Columns may stand in any order in the file. For a schema with columns a, b and a header "b,a",
// sourceOf becomes {1, 0}, and each row is still stored in schema order.
Table readTable(const TableSchema& schema, std::string_view csvText, const std::string& fileName,
                const ReadOptions& options) {
    const CsvFile csv = parseCsv(csvText, fileName);
    std::vector<Problem> problems;

    // Header: every name must be a column of the table, given once.
    std::vector<int> sourceOf(schema.columns.size(), -1);  // schema column -> CSV cell index
    std::set<std::string> seen;
    for (std::size_t cell = 0; cell < csv.header.cells.size(); ++cell) {
        const std::string& name = csv.header.cells[cell];
        const int index = schema.indexOf(name);
        if (index < 0) {
            problems.push_back({fileName, 1, name, "is not a column of table " + schema.name});
            continue;
        }
        if (!seen.insert(name).second) {
            problems.push_back({fileName, 1, name, "appears twice in the header"});
            continue;
        }
        sourceOf[index] = static_cast<int>(cell);
    }
    if (!options.fillMissing) {
        for (std::size_t i = 0; i < schema.columns.size(); ++i) {
            if (sourceOf[i] < 0)
                problems.push_back({fileName, 1, schema.columns[i].name, "is missing from the header"});
        }
    }
    // Header problems end the read before any row, since cells could not be matched to columns
    // reliably and each row would add follow-up errors.
    if (!problems.empty()) throw MasterDataError(std::move(problems));

    Table table{&schema, fileName, {}};
    for (const auto& record : csv.records) {
        // Equal cell counts also keep every index in sourceOf within the record.
        if (record.cells.size() != csv.header.cells.size()) {
            problems.push_back({fileName, record.line, "",
                                "has " + std::to_string(record.cells.size()) + " cells, the header has " +
                                    std::to_string(csv.header.cells.size())});
            continue;
        }
        Row row{record.line, std::vector<Value>(schema.columns.size())};
        for (std::size_t i = 0; i < schema.columns.size(); ++i) {
            if (sourceOf[i] < 0) continue;  // filled with the default
            const Column& column = schema.columns[i];
            const std::string& cell = record.cells[sourceOf[i]];
            Value& value = row.values[i];
            switch (column.type) {
                case ColumnType::Integer:
                    if (!parseInteger(cell, value.integer)) {
                        problems.push_back(
                            {fileName, record.line, column.name, "\"" + cell + "\" is not a 32-bit integer"});
                    }
                    // Integer columns fill the real value too, so Table::real works on them; a
                    // 32-bit integer fits a double exactly.
                    value.real = static_cast<double>(value.integer);
                    break;
                case ColumnType::Real:
                    if (!parseReal(cell, value.real)) {
                        problems.push_back({fileName, record.line, column.name, "\"" + cell + "\" is not a number"});
                    }
                    break;
                case ColumnType::Text:
                    value.text = cell;
                    break;
            }
        }
        // A row with a bad cell is still added, which does no harm: the recorded problem makes the
        // throw below discard the table.
        table.rows.push_back(std::move(row));
    }
    if (!problems.empty()) throw MasterDataError(std::move(problems));
    return table;
}

MasterData readDirectory(const std::filesystem::path& folder, const ReadOptions& options) {
    std::vector<Problem> problems;
    MasterData data;
    if (!std::filesystem::is_directory(folder)) {
        throw MasterDataError({{folder.string(), 0, "", "is not a folder"}});
    }
    // Files with another extension are ignored, but a stray .csv is reported, so a misspelt table
    // name does not go unnoticed.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".csv") continue;
        if (findTable(entry.path().stem().string()) == nullptr) {
            problems.push_back({entry.path().filename().string(), 0, "", "is not a master table"});
        }
    }
    for (const auto& schema : masterTables()) {
        const auto path = folder / (schema.name + ".csv");
        if (!std::filesystem::exists(path)) {
            // With fillMissing an absent file gives a table without rows, so the set still has an
            // entry for every schema.
            if (options.fillMissing) {
                data.tables.emplace(schema.name, emptyTable(schema));
            } else {
                problems.push_back({schema.name + ".csv", 0, "", "is missing"});
            }
            continue;
        }
        // Caught per table so that the remaining tables are still read and their problems join the
        // same list.
        try {
            data.tables.emplace(schema.name, readTable(schema, readWholeFile(path), schema.name + ".csv", options));
        } catch (const MasterDataError& error) {
            problems.insert(problems.end(), error.problems().begin(), error.problems().end());
        }
    }
    if (!problems.empty()) throw MasterDataError(std::move(problems));
    return data;
}

// Does the same as readDirectory for texts in memory; the keys are table names without ".csv",
// which is added only for the problem reports.
MasterData readTexts(const std::map<std::string, std::string>& csvByTable, const ReadOptions& options) {
    std::vector<Problem> problems;
    MasterData data;
    for (const auto& [name, text] : csvByTable) {
        if (findTable(name) == nullptr) problems.push_back({name + ".csv", 0, "", "is not a master table"});
    }
    for (const auto& schema : masterTables()) {
        const auto it = csvByTable.find(schema.name);
        if (it == csvByTable.end()) {
            if (options.fillMissing) {
                data.tables.emplace(schema.name, emptyTable(schema));
            } else {
                problems.push_back({schema.name + ".csv", 0, "", "is missing"});
            }
            continue;
        }
        try {
            data.tables.emplace(schema.name, readTable(schema, it->second, schema.name + ".csv", options));
        } catch (const MasterDataError& error) {
            problems.insert(problems.end(), error.problems().begin(), error.problems().end());
        }
    }
    if (!problems.empty()) throw MasterDataError(std::move(problems));
    return data;
}

}  // namespace masterdata
