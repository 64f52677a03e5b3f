#pragma once

#include <filesystem>
#include <string>

#include "tools/masterdata/MasterData.h"

namespace masterdata {

// Writes every table of the data into a new SQLite database at the path, encrypted with the key (an
// empty key writes a plain database). Columns get their declared types and rows keep their file
// order. The file is written beside the target and renamed over it at the end, so a failed build
// never leaves a half-written data.db behind. Throws std::runtime_error on a database failure.
void writeDatabase(const MasterData& data, const std::filesystem::path& path, const std::string& key);

}  // namespace masterdata
