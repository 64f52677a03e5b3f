#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/anim/AnimationData.h"
#include "engine/anim/ResourceManager.h"
#include "engine/base/FileUtils.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

using kvlma::test::fixturePath;
using kvlma::test::readFile;
using kvlma::test::writeFile;
using ss::AnimationFileData;
using ss::ResourceManager;

std::vector<int> integersAt(const ss::AnimationData& anim, int frame) {
    std::vector<int> out;
    for (const auto& d : anim.userDataAt(frame)) out.push_back(d.integer);
    return out;
}

TEST(AnimationData, FixtureGivesPacksFramesAndUserData) {
    engine::FileUtils::getInstance()->addSearchPath(fixturePath("engine").string());
    std::string error;
    const auto file = AnimationFileData::parseFile("sample_anim.ssbp", &error);
    ASSERT_TRUE(file) << error;
    ASSERT_EQ(file->packs.size(), 2u);

    const auto* fanfare = file->findAnimation("ani_kvl_fund_1/0");
    ASSERT_NE(fanfare, nullptr);
    EXPECT_EQ(fanfare->frameCount, 90);
    EXPECT_FLOAT_EQ(fanfare->fps, 60);  // the default
    EXPECT_EQ(fanfare->size, engine::Size(540, 960));
    // User data at its frame, the keys of one frame in file order; none elsewhere.
    EXPECT_EQ(integersAt(*fanfare, 30), std::vector<int>{1});
    EXPECT_EQ(integersAt(*fanfare, 45), (std::vector<int>{2, 7}));
    EXPECT_TRUE(integersAt(*fanfare, 0).empty());
    EXPECT_TRUE(integersAt(*fanfare, 31).empty());
    EXPECT_EQ(fanfare->userDataAt(45)[0].part, "root");  // without a part: the pack's first part
    EXPECT_EQ(fanfare->userDataAt(45)[1].part, "coin");

    const auto* pack = file->findPack("ani_kvl_fund_1");
    ASSERT_NE(pack, nullptr);
    ASSERT_EQ(pack->parts.size(), 3u);
    EXPECT_EQ(pack->parts[1].name, "glow");
    EXPECT_EQ(pack->parts[1].type, ss::PartType::Effect);
    EXPECT_EQ(pack->effectPartCount(), 1);

    const auto* wait = file->findAnimation("ani_ch_player_0_0", "wait_0");
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->frameCount, 40);
    EXPECT_FLOAT_EQ(wait->fps, 30);
    EXPECT_EQ(file->findAnimation("ani_ch_player_0_0/damage_0")->frameCount, 3);

    EXPECT_EQ(file->findAnimation("ani_ch_player_0_0/attack_0"), nullptr);
    EXPECT_EQ(file->findAnimation("nopack/wait_0"), nullptr);
    EXPECT_EQ(file->findAnimation("wait_0"), nullptr);  // no pack part
}

TEST(AnimationData, MalformedFilesGiveClearErrors) {
    struct Case {
        std::string json;
        std::string expected;
    };
    auto pack = [](const std::string& animation) {
        return R"({"packs": [{"name": "p", "parts": [{"name": "root"}], "animations": [)" + animation + "]}]}";
    };
    const std::vector<Case> cases = {
        {"{\"packs\": [", "not valid JSON at offset"},
        {R"({"format": "kvlma-layout", "packs": []})", "\"format\" must be \"kvlma-animation\""},
        {R"({"version": 3, "packs": []})", "only version 1 is supported"},
        {R"({"pack": []})", "unknown key \"pack\""},
        {R"({})", "\"packs\" must be an array"},
        {R"({"packs": [{"animations": []}]})", "pack 0: \"name\" must be a non-empty string"},
        {R"({"packs": [{"name": "p"}]})", "pack 0 \"p\": \"animations\" must be an array"},
        {R"({"packs": [{"name": "p", "animations": []}, {"name": "p", "animations": []}]})",
         "a second pack is named \"p\""},
        {R"({"packs": [{"name": "p", "parts": [{"name": "a"}, {"name": "a"}], "animations": []}]})",
         "part 1: a second part is named \"a\""},
        {R"({"packs": [{"name": "p", "parts": [{"name": "a", "type": "particle"}], "animations": []}]})",
         "\"type\" must be \"normal\" or \"effect\""},
        {pack(R"({"name": "0"})"), "animation 0 \"0\": \"frames\" is missing"},
        {pack(R"({"name": "0", "frames": 0})"), "\"frames\" must lie between 1 and"},
        {pack(R"({"name": "0", "frames": 10, "fps": -60})"), "\"fps\" must be a number greater than 0"},
        {pack(R"({"name": "0", "frames": 10, "size": [10]})"), "\"size\" must be an array of 2 numbers"},
        {pack(R"({"name": "0", "frames": 10}, {"name": "0", "frames": 2})"), "a second animation is named \"0\""},
        {pack(R"({"name": "0", "frames": 10, "userData": [{"frame": 10, "integer": 1}]})"),
         "user data 0: \"frame\" must lie between 0 and 9"},
        {pack(R"({"name": "0", "frames": 10, "userData": [{"frame": 1, "integer": "one"}]})"),
         "user data 0: \"integer\" must be an integer"},
        {pack(R"({"name": "0", "frames": 10, "userData": [{"frame": 1, "integer": 1, "part": "hand"}]})"),
         "the pack has no part \"hand\""},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(AnimationFileData::parse(c.json, "spritestudio/x/x.ssbp", &error)) << c.json;
        EXPECT_EQ(error.rfind("spritestudio/x/x.ssbp", 0), 0u) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << "json: " << c.json << "\nerror: " << error;
    }
}

TEST(AnimationResourceManager, DataNameIsTheFileNameWithoutFoldersAndExtension) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"spritestudio/effect_kvl/effect_kvl_fund_1.ssbp", "effect_kvl_fund_1"},
        {"ui_bg.ssbp", "ui_bg"},
        {"a/b/.ssbp", ""},
        {"a/b.ssbp.ssbp", "b.ssbp"},
        {"spritestudio/ui_bg/ui_bg.ssb", std::nullopt},
        {"spritestudio/ui_bg/ui_bg.ssbp/", std::nullopt},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(ResourceManager::dataNameOf(path), expected) << path;
}

class AnimationResourceManagerTest : public kvlma::test::TempDirTest {
protected:
    void SetUp() override {
        writeFile(tempPath() / "spritestudio/effect_kvl/effect_kvl_fund_1.ssbp",
                  readFile(fixturePath("engine/sample_anim.ssbp")));
        writeFile(tempPath() / "spritestudio/broken/broken.ssbp", "{ not json");
        engine::FileUtils::getInstance()->addSearchPath(tempDir());
    }
};

TEST_F(AnimationResourceManagerTest, RegistersOncePerPathAndKnowsFrameCounts) {
    kvlma::test::LogCapture log;
    auto* manager = ResourceManager::getInstance();
    const std::string path = "spritestudio/effect_kvl/effect_kvl_fund_1.ssbp";
    EXPECT_EQ(manager->addData(path), "effect_kvl_fund_1");
    EXPECT_EQ(manager->addData(path), "effect_kvl_fund_1");
    EXPECT_EQ(manager->fileReads(), 1);
    EXPECT_TRUE(manager->isDataKeyExists("effect_kvl_fund_1"));
    EXPECT_EQ(manager->getDataPath("effect_kvl_fund_1"), path);

    // Frame counts without a player.
    EXPECT_EQ(manager->getMaxFrame("effect_kvl_fund_1", "ani_kvl_fund_1/0"), 90);
    EXPECT_EQ(manager->getMaxFrame("effect_kvl_fund_1", "ani_ch_player_0_0/damage_0"), 3);
    EXPECT_EQ(manager->getMaxFrame("effect_kvl_fund_1", "ani_ch_player_0_0/dead_0"), -1);
    EXPECT_EQ(manager->getMaxFrame("effect_kvl_fund_2", "ani_kvl_fund_1/0"), -1);

    // Files that cannot be used are not registered, and the log says why.
    EXPECT_EQ(manager->addData("spritestudio/broken/broken.ssbp"), "");
    EXPECT_TRUE(log.contains("spritestudio/broken/broken.ssbp: not valid JSON"));
    EXPECT_FALSE(manager->isDataKeyExists("broken"));
    EXPECT_EQ(manager->addData("spritestudio/none/none.ssbp"), "");
    EXPECT_TRUE(log.contains("spritestudio/none/none.ssbp: file not found"));
    EXPECT_EQ(manager->addData("spritestudio/effect_kvl/effect_kvl_fund_1.png"), "");
    EXPECT_TRUE(log.contains("is not an animation file (.ssbp)"));

    // Another path under the same data name keeps the first registration.
    writeFile(tempPath() / "other/effect_kvl_fund_1.ssbp", R"({"packs": []})");
    EXPECT_EQ(manager->addData("other/effect_kvl_fund_1.ssbp"), "effect_kvl_fund_1");
    EXPECT_TRUE(log.contains("already registered from " + path));
    EXPECT_EQ(manager->getMaxFrame("effect_kvl_fund_1", "ani_kvl_fund_1/0"), 90);

    manager->removeData("effect_kvl_fund_1");
    EXPECT_FALSE(manager->isDataKeyExists("effect_kvl_fund_1"));
    EXPECT_EQ(manager->addData(path), "effect_kvl_fund_1");
    EXPECT_EQ(manager->fileReads(), 4);  // fund_1, broken, none, fund_1 again
}

}  // namespace
