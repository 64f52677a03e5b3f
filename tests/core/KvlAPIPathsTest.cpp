/*
 * Checks that the paths KvlAPI gives for its three databases follow the writable folder set in
 * FileUtils, even when that folder is set without its final separator.
 */
#include <gtest/gtest.h>

#include "engine/base/FileUtils.h"
#include "game/online/KvlAPI.h"
#include "tests/support/TempDir.h"

namespace {

class KvlAPIPaths : public kvlma::test::TempDirTest {};

TEST_F(KvlAPIPaths, DatabasesLiveInTheWritableFolder) {
    engine::FileUtils::getInstance()->setWritablePath(tempPath().string());  // given without a separator
    EXPECT_EQ(KvlAPI::getDataDbPath(), tempDir() + "data.db");
    EXPECT_EQ(KvlAPI::getSaveDbPath(), tempDir() + "save.db");
    EXPECT_EQ(KvlAPI::getRequestQueueDbPath(), tempDir() + "request_queue.db");
}

}  // namespace
