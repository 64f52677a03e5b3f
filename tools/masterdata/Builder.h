#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace masterdata {

// Builds data.db from the CSV sources of a folder: reads every master table, validates the whole
// data set and writes the encrypted database. Throws MasterDataError listing every problem (with
// file, line and column) when the data is broken; nothing is written then.
void buildFromFolder(const std::filesystem::path& sourceFolder, const std::filesystem::path& database,
                     const std::string& key);

// Checks the CSV sources of a folder without writing anything; throws like buildFromFolder.
void checkFolder(const std::filesystem::path& sourceFolder);

// A small database for a unit test: the given tables (CSV text by table name, with only the columns
// the test cares about; the other columns read 0 or ""), every other table empty. The cross-table
// checks are skipped, so a test can hold just the rows it depends on; cells are still type-checked.
void buildFixture(const std::map<std::string, std::string>& csvByTable, const std::filesystem::path& database,
                  const std::string& key);

}  // namespace masterdata
