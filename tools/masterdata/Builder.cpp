/*
 * Reads master data from a folder or from texts in memory and writes it to a database, with
 * validation on the folder route only.
 */
#include "tools/masterdata/Builder.h"

#include "tools/masterdata/DatabaseWriter.h"
#include "tools/masterdata/MasterData.h"
#include "tools/masterdata/Validator.h"

namespace masterdata {
namespace {

// Throws all problems together, before the caller can begin writing a database.
MasterData readChecked(const std::filesystem::path& sourceFolder) {
    MasterData data = readDirectory(sourceFolder);
    if (auto problems = validate(data); !problems.empty()) throw MasterDataError(std::move(problems));
    return data;
}

}  // namespace

void buildFromFolder(const std::filesystem::path& sourceFolder, const std::filesystem::path& database,
                     const std::string& key) {
    writeDatabase(readChecked(sourceFolder), database, key);
}

// The data is discarded; returning without an exception is the result.
void checkFolder(const std::filesystem::path& sourceFolder) { readChecked(sourceFolder); }

void buildFixture(const std::map<std::string, std::string>& csvByTable, const std::filesystem::path& database,
                  const std::string& key) {
    ReadOptions options;
    // Set for fixtures only; folder reads use the default options.
    options.fillMissing = true;
    writeDatabase(readTexts(csvByTable, options), database, key);
}

}  // namespace masterdata
