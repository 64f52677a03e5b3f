/*
 * Gathers CSV tables by name, has the master-data builder write them as a database, and points the
 * engine's writable folder at the test's temp folder.
 */
#include "tests/support/MasterDataFixture.h"

#include "config/Settings.h"
#include "engine/base/FileUtils.h"
#include "tools/masterdata/Builder.h"

namespace kvlma::test {

MasterDataFixture& MasterDataFixture::table(const std::string& name, const std::string& csv) {
    // A repeated name replaces the whole earlier table, so a test can change one table of a shared
    // fixture.
    tables_[name] = csv;
    return *this;
}

const MasterDataFixture& MasterDataFixture::build(const std::filesystem::path& database) const {
    return build(database, kvlma::settings::masterDbKey());
}

const MasterDataFixture& MasterDataFixture::build(const std::filesystem::path& database, const std::string& key) const {
    masterdata::buildFixture(tables_, database, key);
    return *this;
}

void MasterDataTest::SetUp() { engine::FileUtils::getInstance()->setWritablePath(tempDir()); }

void MasterDataTest::writeMasterData(const MasterDataFixture& fixture) const { fixture.build(dataDbPath()); }

}  // namespace kvlma::test
