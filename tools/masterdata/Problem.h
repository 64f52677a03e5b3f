#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace masterdata {

// One thing wrong with the master data, located as precisely as it can be: the CSV file, the line
// of the record (the header is line 1) and the column. Line 0 and an empty column mean the problem
// concerns the whole file or the whole table.
struct Problem {
    std::string file;
    int line = 0;
    std::string column;
    std::string message;

    // "levels.csv:12: column hp_exponential: ..." (parts left out when unknown).
    std::string text() const;
};

// Thrown when data cannot be read or does not hold together; carries every problem found.
class MasterDataError : public std::runtime_error {
public:
    explicit MasterDataError(std::vector<Problem> problems);
    const std::vector<Problem>& problems() const { return problems_; }

private:
    std::vector<Problem> problems_;
};

}  // namespace masterdata
