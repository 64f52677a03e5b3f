// The committed tree as the game sees it: the engine's own file search, sheet, layout, animation
// and audio readers over the search paths the game sets for Japanese (default_embedded, then
// cache/default/, then cache/default/lumaform/, the last added searched first).
#include <gtest/gtest.h>

#include "engine/anim/ResourceManager.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/layout/LayoutData.h"
#include "engine/scene/SpriteSheetData.h"
#include "tests/support/TempDir.h"

namespace {

class CommittedTreeEngineTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string root = kvlma::test::sourcePath("assets").string() + "/";
        auto* files = engine::FileUtils::getInstance();
        files->setSearchPaths({});
        files->addSearchPath(root + "default_embedded/");
        files->addSearchPath(root + "default/");
        files->addSearchPath(root + "default/lumaform/");
    }
};

TEST_F(CommittedTreeEngineTest, LayoutsSheetsAndAnimationsLoadThroughTheSearchPaths) {
    std::string error;
    const auto hud = engine::LayoutData::parseFile("lumaform/hud_layer.csb", &error);
    ASSERT_TRUE(hud) << error;
    for (const auto& sheetName : hud->sheets) {
        const auto sheet = engine::SpriteSheetData::parseFile(sheetName, &error);
        ASSERT_TRUE(sheet) << error;
        EXPECT_TRUE(engine::FileUtils::getInstance()->isFileExistOnSearchPaths(sheet->texturePath())) << sheetName;
    }
    const auto parts = engine::SpriteSheetData::parseFile("lumaform/parts/parts.plist", &error);
    ASSERT_TRUE(parts) << error;
    EXPECT_TRUE(parts->find("text/gold/gold_text_7.png"));
    EXPECT_TRUE(parts->find("text/wave_text/wave_text_hyphen.png"));

    // Bare layout names of the scenes resolve too (from default/ or the packaged folder).
    for (const char* bare :
         {"splash_layer.csb", "savedata_load_layer.csb", "player_select_layer.csb", "terms_layer.csb"})
        EXPECT_TRUE(engine::LayoutData::parseFile(bare, &error)) << error;

    auto* resources = ss::ResourceManager::getInstance();
    EXPECT_EQ(resources->addData("spritestudio/player/player.ssbp"), "player");
    EXPECT_GT(resources->getMaxFrame("player", "ani_ch_player_0_0/wait_0"), 1);
    EXPECT_EQ(resources->addData("spritestudio/effect_ui/effect_ui_clear_0.ssbp"), "effect_ui_clear_0");
    EXPECT_GT(resources->getMaxFrame("effect_ui_clear_0", "clear_0/clear"), 1);
}

TEST_F(CommittedTreeEngineTest, SoundsAndMusicPlayWithTheirLengths) {
    const int click = engine::AudioEngine::play("se/on.wav");
    ASSERT_NE(click, engine::AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(engine::AudioEngine::getState(click), engine::AudioState::Playing);
    EXPECT_GT(engine::AudioEngine::getDuration(click), 0.0f);
    // The music placeholders are WAV bodies under the .mp3 name: the engine reads their length.
    const int music = engine::AudioEngine::play("bgm/E4S02_KvlHonbu_T122_4816_0723.mp3", true);
    ASSERT_NE(music, engine::AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(engine::AudioEngine::getState(music), engine::AudioState::Playing);
    EXPECT_NEAR(engine::AudioEngine::getDuration(music), 4.0f, 0.01f);
    engine::AudioEngine::end();
}

}  // namespace
