/*
 * Checks the reading of animation files, the values of parts between keys, and the registry that
 * keeps parsed files under short names. The parsing tests take a fixture file or JSON written in
 * place and inspect the packs, animations and error texts that come out. The registry tests write
 * files into a temporary folder, put it on the search path and then follow registration, lookup
 * and removal through one shared manager. In that last test the order of calls matters, because
 * the count of file reads adds up from start to end.
 */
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

// Reduces the user data of one frame to its integers, in the order userDataAt gives them, so a
// whole frame can be compared with a list.
std::vector<int> integersAt(const ss::AnimationData& anim, int frame) {
    std::vector<int> out;
    for (const auto& d : anim.userDataAt(frame)) out.push_back(d.integer);
    return out;
}

TEST(AnimationData, FixtureGivesPacksFramesAndUserData) {
    // parseFile is given a bare file name, which is resolved through the search paths, so the
    // fixture folder has to be added first.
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
    // A file from before cells and keys: no part shows a picture, every part rests.
    EXPECT_TRUE(pack->cells.empty());
    for (const auto& part : pack->parts) EXPECT_EQ(part.cell, -1) << part.name;
    std::vector<ss::PartState> states;
    fanfare->partStatesAt(30, pack->parts.size(), states);
    EXPECT_EQ(states, std::vector<ss::PartState>(3));

    // The pack and the animation can be passed as two names or as one joined by a slash; both
    // forms are used here.
    const auto* wait = file->findAnimation("ani_ch_player_0_0", "wait_0");
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->frameCount, 40);
    EXPECT_FLOAT_EQ(wait->fps, 30);
    EXPECT_EQ(file->findAnimation("ani_ch_player_0_0/damage_0")->frameCount, 3);

    // A lookup gives null in each of these cases: a known pack without that animation, an unknown
    // pack, and a name that has no slash.
    EXPECT_EQ(file->findAnimation("ani_ch_player_0_0/attack_0"), nullptr);
    EXPECT_EQ(file->findAnimation("nopack/wait_0"), nullptr);
    EXPECT_EQ(file->findAnimation("wait_0"), nullptr);  // no pack part
}

TEST(AnimationData, MalformedFilesGiveClearErrors) {
    struct Case {
        std::string json;
        std::string expected;
    };
    // Wraps animation text in a pack "p" whose single part is "root", so that a row shows just the
    // faulty piece. The text is pasted between the brackets as it is, which lets one row pass two
    // animations separated by a comma.
    auto pack = [](const std::string& animation) {
        return R"({"packs": [{"name": "p", "parts": [{"name": "root"}], "animations": [)" + animation + "]}]}";
    };
    // Each expected text is a fragment of the message, not the whole of it. Frame limits follow
    // the animation's own length: with 10 frames the last valid frame is 9, so a key or user data
    // at frame 10 is refused. Names must be unique within their level: packs in a file, parts and
    // animations in a pack.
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
        {R"({"packs": [{"name": "p", "parts": [{"name": "a", "cell": "body"}], "animations": []}]})",
         "\"cell\" must name one of the pack's cells"},
        {R"({"packs": [{"name": "p", "cells": [{"name": "c"}], "animations": []}]})",
         "cell 0 \"c\": a cell names either an \"image\" or a \"sheet\""},
        {R"({"packs": [{"name": "p", "cells": [{"name": "c", "sheet": "s.plist"}], "animations": []}]})",
         "a sheet's cell names its \"frame\""},
        {R"({"packs": [{"name": "p", "cells": [{"name": "c", "image": "c.png", "rect": [0, 0, 0, 4]}], "animations": []}]})",
         "\"rect\" must be [x, y, width, height]"},
        {pack(R"({"name": "0", "frames": 10, "parts": {"hand": {"x": [[0, 1]]}}})"),
         "part \"hand\": the pack has no such part"},
        {pack(R"({"name": "0", "frames": 10, "parts": {"root": {"alpha": [[0, 1]]}}})"), "unknown key \"alpha\""},
        {pack(R"({"name": "0", "frames": 10, "parts": {"root": {"x": [[10, 1]]}}})"),
         "\"x\" key 0: the frame must lie between 0 and 9"},
        {pack(R"({"name": "0", "frames": 10, "parts": {"root": {"x": [[4, 1], [4, 2]]}}})"),
         "\"x\" key 1: frames must ascend"},
        {pack(R"({"name": "0", "frames": 10, "parts": {"root": {"opacity": [[0, 300]]}}})"),
         "opacity must lie between 0 and 255"},
        {pack(R"({"name": "0", "frames": 10, "parts": {"root": {"color": [[0, [255, 0]]]}}})"),
         "a colour must be [r, g, b]"},
        {pack(R"({"name": "0", "frames": 10, "parts": {"root": {"y": [[0, 1, "ease"]]}}})"),
         "the third entry can only be \"hold\""},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that no row can pass on the message of the row before.
        std::string error;
        EXPECT_FALSE(AnimationFileData::parse(c.json, "spritestudio/x/x.ssbp", &error)) << c.json;
        // rfind with position 0 can match only at the very start, so this demands that the message
        // begins with the file name the caller passed in.
        EXPECT_EQ(error.rfind("spritestudio/x/x.ssbp", 0), 0u) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << "json: " << c.json << "\nerror: " << error;
    }
}

// Keys of one channel on a frame: held before the first and after the last key, linear between
// two unless the earlier one holds.
TEST(AnimationData, KeysInterpolateLinearlyOrHold) {
    using Keys = std::vector<ss::PartKey>;
    // Builds a key for a channel with one value; the other two numbers of the triple stay 0 and
    // are not checked.
    auto key = [](int frame, float v, bool hold = false) { return ss::PartKey{frame, {v, 0, 0}, hold}; };
    // Frame 3 is a quarter of the way from 2 to 6: 10 + 20 * 0.25 = 15. Frame 7 is half of the way
    // from 6 to 8: 30 - 40 * 0.5 = 10. The key at 8 holds, so frame 11 still gives -10, and 50
    // appears only at frame 12.
    const Keys ramp = {key(2, 10), key(6, 30), key(8, -10, true), key(12, 50)};
    const struct {
        const char* name;
        Keys keys;
        int frame;
        float expected;
    } cases[] = {
        {"before the first key", ramp, 0, 10},
        {"on a key", ramp, 6, 30},
        {"a quarter of the way", ramp, 3, 15},
        {"halfway, descending", ramp, 7, 10},
        {"held up to the next key", ramp, 11, -10},
        {"on the key after a hold", ramp, 12, 50},
        {"after the last key", ramp, 40, 50},
        {"a single key everywhere", {key(5, 7)}, 0, 7},
        {"no keys", {}, 3, 0},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(ss::channelValueAt(c.keys, c.frame)[0], c.expected) << c.name;

    // Parsed, every channel lands on its part; colours round to whole channels, untouched parts rest.
    std::string error;
    // One part uses every channel and the other none, so a value that lands on the wrong part or
    // channel shows up. All three key shapes occur: a ramp, a held key and a single key whose
    // frame comes after the one that is read.
    const auto file = AnimationFileData::parse(R"({"packs": [{"name": "p",
        "cells": [{"name": "c", "image": "c.png", "rect": [2, 0, 4, 4], "pivot": [0.5, 0]}],
        "parts": [{"name": "root"}, {"name": "body", "cell": "c"}],
        "animations": [{"name": "0", "frames": 5, "parts": {"body": {
            "x": [[0, 0], [4, 8]], "y": [[0, 3, "hold"], [4, 0]], "scaleX": [[0, 1], [4, 2]], "scaleY": [[2, 0.5]],
            "rotation": [[0, 0], [4, -90]], "opacity": [[0, 255], [4, 0]], "color": [[0, [255, 255, 255]], [4, [0, 100, 0]]]
        }}}]}]})",
                                               "k.ssbp", &error);
    ASSERT_TRUE(file) << error;
    const auto* pack = file->findPack("p");
    // The part names its cell as text, and parsing turns that into an index into the pack's cells;
    // -1 stands for no cell.
    EXPECT_EQ(pack->parts[1].cell, 0);
    EXPECT_TRUE(pack->cells[0].hasRect);
    EXPECT_EQ(pack->cells[0].rect, engine::Rect(2, 0, 4, 4));
    EXPECT_EQ(pack->cells[0].pivot, engine::Vec2(0.5f, 0));
    std::vector<ss::PartState> states;
    // Frame 1 is a quarter of the way along the ramps from 0 to 4. That gives x = 8 * 0.25 = 2 and
    // a rotation of -90 * 0.25 = -22.5, while the held y stays at 3.
    pack->animations[0].partStatesAt(1, pack->parts.size(), states);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0], ss::PartState{});
    const ss::PartState& body = states[1];
    EXPECT_EQ(body.position, engine::Vec2(2, 3));
    EXPECT_FLOAT_EQ(body.scaleX, 1.25f);
    // The single scaleY key sits at frame 2, and its value already applies before that frame.
    EXPECT_FLOAT_EQ(body.scaleY, 0.5f);
    EXPECT_FLOAT_EQ(body.rotation, -22.5f);
    // Opacity keeps its fraction, 255 * 0.75 = 191.25, whereas the colour is in whole numbers:
    // green runs from 255 to 100 and gives 216.25, so 216.
    EXPECT_FLOAT_EQ(body.opacity, 191.25f);
    EXPECT_EQ(body.color, engine::Color3B(191, 216, 191));
}

TEST(AnimationResourceManager, DataNameIsTheFileNameWithoutFoldersAndExtension) {
    // An empty name and no name are different results: "a/b/.ssbp" is accepted and gives an empty
    // string, while a wrong extension, a trailing slash or a line break gives nullopt. One
    // extension is removed, so "b.ssbp.ssbp" keeps its inner one, and a folder that ends in .ssbp
    // does not count.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"spritestudio/effect_kvl/effect_kvl_fund_1.ssbp", "effect_kvl_fund_1"},
        {"ui_bg.ssbp", "ui_bg"},
        {"a/b/.ssbp", ""},
        {"a/b.ssbp.ssbp", "b.ssbp"},
        {"a.ssbp/b.ssbp", "b"},
        {".ssbp", ""},
        {"a/line\nbreak.ssbp", std::nullopt},
        {"spritestudio/ui_bg/ui_bg.ssb", std::nullopt},
        {"spritestudio/ui_bg/ui_bg.ssbp/", std::nullopt},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(ResourceManager::dataNameOf(path), expected) << path;
}

// Supplies a usable file, copied from the fixture, and one that is not JSON. Both lie in the
// test's temporary folder, which goes on the search path so that the manager can be given relative
// paths.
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
    // Set up before the first call to the manager, so that the messages checked further down are
    // captured.
    kvlma::test::LogCapture log;
    auto* manager = ResourceManager::getInstance();
    const std::string path = "spritestudio/effect_kvl/effect_kvl_fund_1.ssbp";
    EXPECT_EQ(manager->addData(path), "effect_kvl_fund_1");
    EXPECT_EQ(manager->addData(path), "effect_kvl_fund_1");
    // The second addData with the same path is answered from the registry without another read.
    // The number is a total, so the test depends on the manager having read nothing earlier.
    EXPECT_EQ(manager->fileReads(), 1);
    EXPECT_TRUE(manager->isDataKeyExists("effect_kvl_fund_1"));
    EXPECT_EQ(manager->getDataPath("effect_kvl_fund_1"), path);

    // Frame counts without a player.
    EXPECT_EQ(manager->getMaxFrame("effect_kvl_fund_1", "ani_kvl_fund_1/0"), 90);
    EXPECT_EQ(manager->getMaxFrame("effect_kvl_fund_1", "ani_ch_player_0_0/damage_0"), 3);
    // -1 stands for an unknown animation as well as for an unknown data name; a real animation has
    // at least one frame, so the two cannot be confused.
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
    // The call still returns the name, although the new path is not used. The other file has no
    // packs, so had it replaced the first one, the frame count below would be -1 instead of 90.
    EXPECT_EQ(manager->addData("other/effect_kvl_fund_1.ssbp"), "effect_kvl_fund_1");
    EXPECT_TRUE(log.contains("already registered from " + path));
    EXPECT_EQ(manager->getMaxFrame("effect_kvl_fund_1", "ani_kvl_fund_1/0"), 90);

    manager->removeData("effect_kvl_fund_1");
    EXPECT_FALSE(manager->isDataKeyExists("effect_kvl_fund_1"));
    // After removal the same path has to be read again, which shows that the parsed data went away
    // together with the name.
    EXPECT_EQ(manager->addData(path), "effect_kvl_fund_1");
    EXPECT_EQ(manager->fileReads(), 4);  // fund_1, broken, none, fund_1 again
}

}  // namespace
