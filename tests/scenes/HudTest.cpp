// The informative head-up display over the shipped "lumaform/hud_layer.csb": the clock, the stage
// label and its block, the level gauge with its flash, the radar markers and the world name.
#include "game/scenes/Hud.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "engine/anim/Player.h"
#include "engine/scene/SpriteFrame.h"
#include "game/battle/EnemyManager.h"
#include "game/battle/NpcManager.h"
#include "game/core/models/ArtifactModel.h"
#include "tests/scenes/HudTestSupport.h"

namespace {

using hudtest::HudTest;

// The animation players directly under a node.
std::vector<ss::Player*> players(engine::Node* node) {
    // Children of another type fail the cast and are left out, so an empty result means that no
    // animation hangs on the node. The gauge test relies on this to see that a flash has ended.
    std::vector<ss::Player*> found;
    for (engine::Node* child : node->getChildren())
        if (auto* player = dynamic_cast<ss::Player*>(child)) found.push_back(player);
    return found;
}

// Gives an empty string for a null node, for a node that is no sprite and for a sprite without a
// frame, so a wrong marker fails a comparison instead of crashing the test.
std::string frameName(engine::Node* node) {
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    return sprite != nullptr && sprite->getSpriteFrame() != nullptr ? sprite->getSpriteFrame()->getName() : "";
}

// Runs the body with TZ set, restoring the zone afterwards.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        // The comma keeps both assignments under the if. The value is copied because the pointer
        // from getenv may go stale once setenv runs, and the flag tells an unset TZ from an empty
        // one.
        if (const char* old = std::getenv("TZ")) saved = old, hadOne = true;
        setenv("TZ", zone, 1);
        // The C library keeps the zone it parsed last; tzset makes it read the new TZ at once.
        tzset();
    }
    ~TimeZone() {
        // A variable that was not there before has to be removed again: an empty TZ is not the
        // same as no TZ.
        if (hadOne)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string saved;
    bool hadOne = false;
};

TEST_F(HudTest, TheClockTakesThePlaceholdersPlaceAndShowsLocalTwentyFourHourTime) {
    // POSIX zone strings count the offset from local time to UTC, so "JST-9" lies nine hours ahead
    // of UTC.
    TimeZone tokyo("JST-9");
    // 2024-01-01 00:05:30 UTC is 09:05 in Tokyo.
    clock->setNanos(1'704'067'530LL * 1'000'000'000LL);
    engine::Node* placeholder = node("clock_base_position");
    ASSERT_NE(placeholder, nullptr);
    // Copied before the call, because createClock takes the placeholder out of the layout and the
    // node must not be read afterwards.
    const engine::Vec2 at = placeholder->getPosition();

    NumberingUI* label = Hud::createClock(placeholder);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(node("clock_base_position"), nullptr) << "the placeholder leaves the layout";
    EXPECT_EQ(label->getParent(), nullptr) << "the caller adds the label";
    EXPECT_EQ(label->getPosition(), at);
    EXPECT_EQ(label->getAnchorPoint(), engine::Vec2(0, 0));
    EXPECT_EQ(label->getLocalZOrder(), 14100);
    EXPECT_EQ(label->getNumberImg(), NUMBER_IMG_CURRENT_TIME_TEXT);
    EXPECT_EQ(label->getNumber(), "09:05");

    // Only the wall clock moves here, without the Util::updateNow() that advance() adds, so the
    // label has to come from a fresh reading of the time.
    clock->advanceSeconds(12 * 3600 + 25 * 60);  // 21:30:30
    Hud::updateClock(label);
    EXPECT_EQ(label->getNumber(), "21:30");
}

TEST_F(HudTest, TheStageLabelCountsNormalStagesAndCapsTheBossStage) {
    NumberingUI* label = NumberingUI::create("", NUMBER_IMG_WAVE_TEXT, 18);
    // updateStageLabel is handed just the label, yet it also shows or hides the stage block, so
    // the label hangs at its place inside that block.
    node("ui_game_wave_bg")->getChildByName("stage_number_base_position")->addChild(label);
    struct Case {
        int stage;
        const char* text;
    };
    // The number after the slash counts the normal stages. Stage 11 is the boss and is held at the
    // last normal one, hence "10/10" twice.
    for (const Case& c : {Case{1, "1/10"}, Case{3, "3/10"}, Case{10, "10/10"}, Case{11, "10/10"}}) {
        Hud::updateStageLabel(label, c.stage);
        EXPECT_EQ(label->getNumber(), c.text) << "stage " << c.stage;
    }

    // An artifact that takes two stages off leaves nine: eight normal ones and the boss.
    PlayerArtifact::getInstance()->registerArtifact(*ArtifactModel::getInstance()->get(18, 1), false);
    // The artifact's effect of -2 turns eleven stages into nine. Stage 9 is now the boss and reads
    // "8/8", and so does stage 11, which lies beyond the shortened level.
    for (const Case& c : {Case{4, "4/8"}, Case{8, "8/8"}, Case{9, "8/8"}, Case{11, "8/8"}}) {
        Hud::updateStageLabel(label, c.stage);
        EXPECT_EQ(label->getNumber(), c.text) << "stage " << c.stage << " of nine";
    }
}

TEST_F(HudTest, TheStageBlockIsHiddenAtTheLastLevelThereIs) {
    NumberingUI* label = NumberingUI::create("", NUMBER_IMG_WAVE_TEXT, 18);
    engine::Node* block = node("ui_game_wave_bg");
    block->getChildByName("stage_number_base_position")->addChild(label);

    // The level is taken from the save data, not from an argument, so it has to be set before the
    // call. The test's level table ends at 2.
    save()->set(SaveKeys::LEVEL, 2);
    Hud::updateStageLabel(label, 1);
    EXPECT_FALSE(block->isVisible()) << "no level 3 follows";
    EXPECT_EQ(label->getNumber(), "1/10");

    // Going back to level 1 shows that the visibility is set in both directions and not just
    // switched off; the text is kept up to date even while the block is hidden.
    save()->set(SaveKeys::LEVEL, 1);
    Hud::updateStageLabel(label, 2);
    EXPECT_TRUE(block->isVisible());
}

TEST_F(HudTest, TheGaugeLightsTheLevelWithinItsWorldAndFlashesOnlyANewSegment) {
    engine::Node* gauge = node("level_gauge");
    ASSERT_NE(gauge, nullptr);
    auto segment = [gauge](int j) { return gauge->getChildByName(std::to_string(j)); };
    auto lit = [&] {
        int count = 0;
        for (int j = 1; j <= 10; ++j) count += segment(j)->isVisible() ? 1 : 0;
        return count;
    };
    // One count per segment rather than a sum, so a flash on the wrong segment cannot pass for the
    // right one.
    auto flashes = [&] {
        std::vector<int> counts;
        for (int j = 1; j <= 10; ++j) counts.push_back(static_cast<int>(players(segment(j)).size()));
        return counts;
    };
    const std::vector<int> none(10, 0);

    // The layout starts with every segment lit: level 1 turns nine off and lights nothing new.
    Hud::setLevelGauge(gauge, 1);
    EXPECT_EQ(lit(), 1);
    EXPECT_TRUE(segment(1)->isVisible());
    EXPECT_EQ(flashes(), none);

    Hud::setLevelGauge(gauge, 2);
    EXPECT_EQ(lit(), 2);
    ASSERT_EQ(players(segment(2)).size(), 1u) << "the newly lit segment flashes";
    ss::Player* flash = players(segment(2)).front();
    EXPECT_EQ(flash->getPlayPackName() + "/" + flash->getPlayAnimeName(), "ani_gauge_0/0");
    EXPECT_EQ(flash->getPosition(), engine::Vec2(6, 6));

    // No frame has run since the last call, so the first flash is still attached; a second one
    // would make the count 2.
    Hud::setLevelGauge(gauge, 2);
    EXPECT_EQ(players(segment(2)).size(), 1u) << "the same level twice flashes once";

    Hud::setLevelGauge(gauge, 10);
    EXPECT_EQ(lit(), 10);
    EXPECT_EQ(players(segment(10)).size(), 1u);

    // Each world spans ten levels, so level 11 lights (11 - 1) % 10 + 1 = 1 segment. Segment 1 has
    // been lit since the layout was loaded and so has never had a reason to flash.
    Hud::setLevelGauge(gauge, 11);
    EXPECT_EQ(lit(), 1) << "a new world starts again at one segment";
    EXPECT_TRUE(segment(1)->isVisible());
    EXPECT_TRUE(players(segment(1)).empty()) << "ten lit before: nothing new to flash";

    // 60 frames of 1/30 s are two seconds. The flashes on segments 2 and 10 must end as well,
    // although level 11 has just hidden those segments.
    frames(60);
    EXPECT_EQ(flashes(), none) << "the one-shot flashes remove themselves";
}

// Where the radar's markers stand: its size is 88 x 44, its centre (44, 22).
class HudRadarTest : public HudTest {
protected:
    // A copy of the values, not a pointer to the node, so a list stays readable after the radar
    // has been rebuilt.
    struct Marker {
        std::string frame;
        engine::Vec2 at;
        float rotation;
    };
    // Keeps the order of the children, which the tests use as an index: the preview first, then
    // enemies, then heroes.
    std::vector<Marker> markers() const {
        std::vector<Marker> found;
        for (engine::Node* child : node("ui_game_radar")->getChildren())
            found.push_back({frameName(child), child->getPosition(), child->getRotation()});
        return found;
    }
    // Takes the slot's row from enemy group 11 and level 1's values. An id that is not in the
    // group leaves the row at its defaults. A null result is for the caller to assert on.
    std::shared_ptr<Enemy> enemyAt(int slotId, float x, float y) {
        EnemyGroupContentEntity row;
        for (const auto& content : EnemyGroupModel::getInstance()->get(11).contents)
            if (content.id == slotId) row = content;
        auto enemy = Enemy::create(row.enemy_id, row, LevelModel::getInstance()->get(1));
        if (!enemy) return nullptr;
        enemy->setPosition(x, y);
        world->getEnemyManager()->addEnemy(enemy);
        return enemy;
    }
    std::shared_ptr<Npc> heroAt(int id, float x, float y) {
        std::shared_ptr<Npc> hero = world->getNpcManager()->spawnNpc(id, 1, 1);
        if (hero) hero->setPosition(x, y);
        return hero;
    }
};

TEST_F(HudRadarTest, ThePreviewSitsOnTheUpperRimPointingOutwards) {
    // The stage before the boss previews the boss group; level 1's stands at the centre.
    save()->set(SaveKeys::STAGE, 10);
    // Boss group 13 stands at x 270, the middle of the 540 wide screen, so its marker lies
    // straight up at 22 + 1.28 * 44 = 78.32 and is not turned.
    Hud::updateRadar(node("ui_game_radar"));
    std::vector<Marker> found = markers();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].frame, "parts/ui_game_radar_enemy_1.png");
    EXPECT_FLOAT_EQ(found[0].at.x, 44.0f);
    EXPECT_NEAR(found[0].at.y, 22.0f + 1.28f * 44.0f, 1e-3);
    EXPECT_NEAR(found[0].rotation, 0.0f, 1e-3);

    // Level 2's boss group: two slots mirrored about the centre and one far outside the screen.
    save()->set(SaveKeys::LEVEL, 2);
    Hud::updateRadar(node("ui_game_radar"));
    found = markers();
    ASSERT_EQ(found.size(), 3u) << "the radar is rebuilt, not added to";
    for (const Marker& m : found) {
        // Dividing by 1.28 undoes the outward scaling, so the distance can be compared with the
        // radius of 44.
        const float dx = (m.at.x - 44.0f) / 1.28f;
        const float dy = (m.at.y - 22.0f) / 1.28f;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 44.0f, 1e-3) << "on the rim at " << m.at.x << "," << m.at.y;
        EXPECT_GE(dy, 0.0f) << "above the centre";
    }
    // The slots at x 150 and 390 lie 120 to either side of 270, so their markers mirror each other
    // in place and in rotation.
    EXPECT_NEAR(found[0].at.x - 44.0f, -(found[1].at.x - 44.0f), 1e-3);
    EXPECT_NEAR(found[0].at.y, found[1].at.y, 1e-3);
    EXPECT_LT(found[0].rotation, 0.0f) << "the left one points up and left";
    EXPECT_NEAR(found[0].rotation, -found[1].rotation, 1e-3);
    // The slot at x -300 is 570 left of the middle, more than half the screen. A height taken from
    // sqrt(r * r - dx * dx) would be NaN there, so the offset has to stop at the radius: 44 -
    // 56.32 = -12.32, pointing due left.
    EXPECT_FALSE(std::isnan(found[2].at.y)) << "a slot outside the screen stays on the rim";
    EXPECT_NEAR(found[2].at.x, 44.0f - 1.28f * 44.0f, 1e-3);
    EXPECT_NEAR(found[2].rotation, -90.0f, 1e-3);
}

TEST_F(HudRadarTest, EnemiesAndHeroesAreScaledInAfterThePreviewAndGoneOnesAreSkipped) {
    save()->set(SaveKeys::STAGE, 10);
    auto centre = enemyAt(1, 270, 480);
    auto right = enemyAt(2, 540, 240);
    auto gone = enemyAt(1, 100, 100);
    ASSERT_TRUE(centre && right && gone);
    // The test still holds a reference to this enemy, so its marker must be missing because it
    // died, not because the object was destroyed.
    world->getEnemyManager()->dieEnemy(gone);
    auto low = heroAt(1, 270, 240);
    auto high = heroAt(2, 0, 480);
    ASSERT_TRUE(low && high);

    Hud::updateRadar(node("ui_game_radar"));
    const std::vector<Marker> found = markers();
    ASSERT_EQ(found.size(), 5u) << "preview, two living enemies, two heroes";
    EXPECT_EQ(found[0].frame, "parts/ui_game_radar_enemy_1.png");
    EXPECT_EQ(found[1].frame, "parts/ui_game_radar_enemy.png");
    EXPECT_EQ(found[2].frame, "parts/ui_game_radar_enemy.png");
    EXPECT_EQ(found[3].frame, "parts/ui_game_radar_npc.png");
    EXPECT_EQ(found[4].frame, "parts/ui_game_radar_npc.png");

    constexpr float kEps = 1e-4f;
    EXPECT_NEAR(found[1].at.x, 44.0f, kEps) << "the screen's centre line is the radar's";
    EXPECT_NEAR(found[1].at.y, 22.0f + 18.0f, kEps);
    // An enemy's x offset is scaled by 0.66 and its height by 0.5 around 480, which maps to 40. At
    // (540, 240) that gives 44 + 29.04 = 73.04 and 40 - 5.5 = 34.5.
    EXPECT_NEAR(found[2].at.x, 44.0f + 0.66f * 270.0f * 88.0f / 540.0f, kEps);
    EXPECT_NEAR(found[2].at.y, 22.0f + 18.0f - 0.5f * 240.0f * 44.0f / 960.0f, kEps);

    EXPECT_NEAR(found[3].at.x, 44.0f, kEps);
    EXPECT_NEAR(found[3].at.y, 22.0f, kEps) << "a hero at height 240 is on the horizontal centre line";
    // Heroes use 0.6 across and 0.8 upwards, measured from height 240: (0, 480) gives 44 - 26.4 =
    // 17.6 and 22 + 8.8 = 30.8.
    EXPECT_NEAR(found[4].at.x, 44.0f - 0.6f * 270.0f * 88.0f / 540.0f, kEps);
    EXPECT_NEAR(found[4].at.y, 22.0f + 0.8f * 240.0f * 44.0f / 960.0f, kEps) << "heroes above it come closer";

    // Without a battle world the radar is left as it is.
    centre.reset();
    // The test's handles go before the world, so no character outlives it through them. TearDown
    // repeats the reset and the finalize.
    right.reset();
    gone.reset();
    low.reset();
    high.reset();
    world.reset();
    World::finalize();
    Hud::updateRadar(node("ui_game_radar"));
    EXPECT_EQ(markers().size(), 5u);
}

TEST_F(HudTest, TheWorldNameShowsThePlainPictureWithTheTintOfItsFolder) {
    Util::addSpriteFrame(Plist::MISSION);
    engine::Sprite* sprite = engine::Sprite::create();
    struct Case {
        const char* name;
        engine::Color3B color;
    };
    // The same sprite goes through all three cases, and white comes last: it shows that an earlier
    // tint is overwritten and not left standing.
    for (const Case& c :
         {Case{"ui/mission3/mission_001.png", {255, 64, 64}}, Case{"ui/mission2/mission_001.png", {0, 255, 255}},
          Case{"ui/mission/mission_001.png", {255, 255, 255}}}) {
        Hud::setWorldName(sprite, c.name);
        EXPECT_EQ(frameName(sprite), "ui/mission/mission_001.png") << c.name;
        EXPECT_EQ(sprite->getColor(), c.color) << c.name;
    }
}

}  // namespace
