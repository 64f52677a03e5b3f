// The asset catalog: fetched into the cache folder, the cached copy on failure, and a retry every
// second without limit while there is none (with the connection warning once, only when offline).
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/loop/Director.h"
#include "game/online/ConnectionWarning.h"
#include "tests/support/ApiTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using apitest::ApiTest;
using apitest::Endpoint;
using kvlma::test::LogCapture;
using kvlma::test::readFile;
using kvlma::test::writeFile;

const std::string kCatalog = R"({"data.zip":{"size":10,"md5":"0123456789abcdef0123456789abcdef"}})";

class KvlAPICatalog : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        signedInUser();
        writeFile(tempPath() / "assets" / "catalog.json", kCatalog);
        engine::Device::clearRecords();
    }

    std::string cachePath() const { return gameFile("catalog.json").string(); }

    void fetch() {
        KvlAPI::fetchCatalog([this](const std::string& path) { paths.push_back(path); });
        settle();
    }

    // One simulated second of frames: the pending retry (if any) fires, and its answer is handled.
    void oneSecond() {
        for (int i = 0; i < 4; ++i) engine::Director::getInstance()->stepFrame(0.25f);
        settle();
    }

    std::vector<std::string> paths;
};

TEST_F(KvlAPICatalog, AnAnswerIsStoredAsTheCachedCatalogAndHandedOver) {
    writeFile(cachePath(), "old catalog");
    fetch();
    const auto request = only(Endpoint::Catalog);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/catalog.json");
    EXPECT_EQ(request.rawQuery, "") << "no token";
    EXPECT_EQ(paths, std::vector<std::string>{cachePath()});
    EXPECT_EQ(readFile(cachePath()), kCatalog);
    for (const auto& entry : std::filesystem::directory_iterator(tempPath() / "game"))
        EXPECT_FALSE(entry.path().filename().string().starts_with("catalog.json.tmp")) << entry.path();

    // Any 200 body is stored, also one that is not a catalog.
    server->setFault(Endpoint::Catalog, apitest::bodyFault(gameserver::BodyFault::Html));
    fetch();
    EXPECT_EQ(paths.size(), 2u);
    EXPECT_NE(readFile(cachePath()).find("<html"), std::string::npos);
}

TEST_F(KvlAPICatalog, AFailureUsesTheCachedCopyAtOnceWithoutAWarning) {
    writeFile(cachePath(), kCatalog);
    activity->setConnectionStatus(0);
    for (const auto& fault : {apitest::statusFault(404), apitest::statusFault(500)}) {
        server->setFault(Endpoint::Catalog, fault);
        fetch();
    }
    kvlma::settings::overrideGameServerUrl("http://127.0.0.1:1/");
    fetch();
    EXPECT_EQ(paths, (std::vector<std::string>(3, cachePath())));
    EXPECT_EQ(readFile(cachePath()), kCatalog);
    EXPECT_TRUE(engine::Device::messageBoxes().empty());
    oneSecond();
    EXPECT_EQ(count(Endpoint::Catalog), 2u) << "no retry";
}

TEST_F(KvlAPICatalog, WithoutACopyItRetriesEverySecondAndWarnsOnceWhenOffline) {
    writeFile(cachePath(), "");  // an empty copy counts as none
    activity->setConnectionStatus(0);
    server->setFault(Endpoint::Catalog, apitest::statusFault(503));
    LogCapture log;
    fetch();
    EXPECT_TRUE(paths.empty());
    EXPECT_EQ(count(Endpoint::Catalog), 1u);

    for (std::size_t second = 1; second <= 5; ++second) {
        engine::Director::getInstance()->stepFrame(0.5f);
        settle();
        EXPECT_EQ(count(Endpoint::Catalog), second) << "not before a second has passed";
        engine::Director::getInstance()->stepFrame(0.5f);
        settle();
        EXPECT_EQ(count(Endpoint::Catalog), second + 1);
    }
    EXPECT_EQ(log.count("retry catalog download"), 6u);
    EXPECT_EQ(engine::Device::messageBoxes(),
              (std::vector<engine::Device::MessageBox>{
                  {"Please ensure you're downloading from a location with a good connection.", "Downloading"}}));
    EXPECT_TRUE(ConnectionWarning::hasWarned);
    EXPECT_TRUE(paths.empty());

    // The server is back: one callback, and the retries end.
    server->clearFaults();
    oneSecond();
    EXPECT_EQ(paths, std::vector<std::string>{cachePath()});
    EXPECT_EQ(readFile(cachePath()), kCatalog);
    const std::size_t requests = count(Endpoint::Catalog);
    oneSecond();
    oneSecond();
    EXPECT_EQ(count(Endpoint::Catalog), requests);
    EXPECT_EQ(engine::Device::messageBoxes().size(), 1u);
}

TEST_F(KvlAPICatalog, AConnectedDeviceRetriesWithoutAWarning) {
    server->setFault(Endpoint::Catalog, apitest::statusFault(500));
    fetch();
    oneSecond();
    oneSecond();
    EXPECT_EQ(count(Endpoint::Catalog), 3u);
    EXPECT_TRUE(engine::Device::messageBoxes().empty());

    // Once warned (by the splash scene's downloads, say), an offline device is not warned again.
    ConnectionWarning::hasWarned = true;
    activity->setConnectionStatus(0);
    oneSecond();
    EXPECT_EQ(count(Endpoint::Catalog), 4u);
    EXPECT_TRUE(engine::Device::messageBoxes().empty());
    EXPECT_TRUE(paths.empty());
}

}  // namespace
