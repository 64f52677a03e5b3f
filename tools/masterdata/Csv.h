#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/masterdata/Problem.h"

namespace masterdata {

// One record of a CSV file and the line it starts on (1 for the header).
struct CsvRecord {
    int line = 0;
    std::vector<std::string> cells;
};

// A parsed CSV file: comma separated, fields optionally quoted with '"' (a doubled quote inside a
// quoted field is one quote; quoted fields may span lines), LF or CRLF line ends, UTF-8 with an
// optional byte-order mark. Blank lines are skipped. The first record is the header.
struct CsvFile {
    std::string name;
    CsvRecord header;
    std::vector<CsvRecord> records;
};

// Throws MasterDataError for an unterminated quote, text after a closing quote or invalid UTF-8.
CsvFile parseCsv(std::string_view text, const std::string& fileName);

// Writes one field, quoted when it holds a comma, a quote, a line end or leading/trailing blanks.
std::string csvField(std::string_view value);

}  // namespace masterdata
