#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/TempDir.h"

namespace kvlma::test {

// A tiny master database for one test: the test states the rows it depends on, table by table, as
// CSV text with only the columns it cares about (the others read 0 or ""); every other table exists
// and is empty. build() writes it encrypted, by default with the build's master-database key so
// that the models open it as they open the real data.db.
//
//   MasterDataFixture()
//       .table("levels", "id,enemy_group_id_1,enemy_group_id_3\n1,5,7\n")
//       .build(folder / "data.db");
class MasterDataFixture {
public:
    MasterDataFixture& table(const std::string& name, const std::string& csv);

    // Writes the database (replacing the file); throws when a cell does not fit its column.
    const MasterDataFixture& build(const std::filesystem::path& database) const;
    const MasterDataFixture& build(const std::filesystem::path& database, const std::string& key) const;

private:
    std::map<std::string, std::string> tables_;
};

// A test whose engine writable folder is a fresh temp folder, where the game looks for data.db.
class MasterDataTest : public TempDirTest {
protected:
    void SetUp() override;
    // Writes data.db into the writable folder with the build's master-database key.
    void writeMasterData(const MasterDataFixture& fixture) const;
    std::filesystem::path dataDbPath() const { return tempPath() / "data.db"; }
};

}  // namespace kvlma::test
