// The records and licence sheet over a real battle world with spawned heroes and a real save store:
// the nineteen figures and their names, the bests against the current values, the critical rate,
// the row colours, the licence mode and the close.
#include "game/screens/ActualConfirmationLayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/input/Input.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/battle/Player.h"
#include "game/battle/PlayerAchievement.h"
#include "game/core/Define.h"
#include "game/widgets/MyScrollView.h"
#include "game/widgets/NumberingUI.h"
#include "tests/support/NpcTestSupport.h"
#include "tests/support/Wav.h"

namespace {

using BigInt = ActualConfirmationLayer::BigInt;
using engine::AudioEngine;
using engine::Vec2;

// Class 3 gives up 0.02 of critical chance.
const char* kClasses = "id,effect_1,effect_2\n0,0,0\n1,0,0\n2,0,0\n3,0.5,0.02\n";

class ActualConfirmationLayerTest : public npctest::HeroTest {
protected:
    void SetUp() override {
        HeroTest::SetUp();
        engine::FileUtils::getInstance()->addSearchPath(kvlma::test::fixturePath("screens").string() + "/");
        kvlma::test::writeFile(tempPath() / "assets/se/off.wav", kvlma::test::pcmWav(0.2));
        engine::FileUtils::getInstance()->addSearchPath(tempDir() + "assets/");
        save()->setLanguageType(0);  // English
    }

    // Hero 1 at attack level 3 and armour level 2, hero 2 at 2 and 1; hero 2 is dead.
    void spawnHeroesWithOneDead() {
        hire(1, 3, 2);
        hire(2, 2, 1);
        heroes->run();
        ASSERT_EQ(heroes->getNpcs().size(), 2u);
        std::shared_ptr<Npc> second = heroes->getNpcs()[1].lock();
        second->damage(second->getHp(), false);
        second->die();
        ASSERT_EQ(heroes->getAliveNpcs().size(), 1u);
    }
    ActualConfirmationLayer* open(std::weak_ptr<NpcManager> manager) {
        ActualConfirmationLayer* sheet = ActualConfirmationLayer::create(std::move(manager));
        if (sheet != nullptr) layer->addChild(sheet);
        return sheet;
    }
    static engine::Node* row(ActualConfirmationLayer* sheet, int tag) {
        return sheet->getContent()->getChildByTag(tag);
    }
    static std::string figure(ActualConfirmationLayer* sheet, int tag) {
        engine::Node* place = row(sheet, tag)->getChildByName("base_position");
        auto* label = place->getChildren().empty() ? nullptr : dynamic_cast<NumberingUI*>(place->getChildren()[0]);
        return label ? label->getNumber() : "<none>";
    }
    static std::string name(ActualConfirmationLayer* sheet, int tag) {
        return dynamic_cast<engine::ui::Text*>(row(sheet, tag)->getChildByName("name"))->getString();
    }
};

TEST_F(ActualConfirmationLayerTest, RecordsShowTheNineteenFiguresReadWhenItOpens) {
    spawnHeroesWithOneDead();
    save()->set(Player::LEVEL_KEY, 42);
    save()->setMaxPlayerLvSinceStart(40);
    save()->setMaxTotalAtkLvSinceStart(4);    // above the living heroes' 3, below the total 5
    save()->setMaxTotalArmorLvSinceStart(1);  // below the living heroes' 2
    save()->setGold(BigInt(1234567));
    save()->setMaxGoldSinceStart(BigInt(1000));
    save()->setDiamondCount(2500);
    save()->setRelicCount(BigInt(999));
    save()->setMaxMissonSinceStart(3);
    PlayerAchievement* achievements = PlayerAchievement::getInstance();
    achievements->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_WORLDS, 7);
    achievements->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_MAX_TAP_DAMAGE, BigInt(98765432));
    achievements->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_DPS, 4321);
    achievements->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_TAPS, 12);
    achievements->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_ENEMIES_KILLED, 1000);
    achievements->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_PRESTIGES, 2);
    achievements->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_SUPPLIES, 5);
    achievements->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_ARTIFACTS, 9);
    save()->set("selected_player_number", 1);

    ActualConfirmationLayer* sheet = open(heroes);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isRecords());
    const std::vector<std::string> expected = {
        "42",      // player level
        "5",       // attack levels of every spawned hero, the dead one too
        "3",       // armour levels
        "1.23M",   // gold
        "2.50k",   // diamonds
        "999",     // relics
        "5%",      // the base critical rate
        "42",      // the current level beats the saved best
        "4",       // the saved best beats the living heroes' 3 and stays below the total
        "2",       // the living heroes' armour beats the saved best
        "1.23M",   // the current gold is the best
        "7",       // worlds reached beat the saved mission
        "98.76M",  // highest tap damage
        "4.32k",   // highest DPS
        "12",     "1.00k", "2", "5", "9",
    };
    for (int tag = 1; tag <= ActualConfirmationLayer::ITEM_COUNT; ++tag) {
        SCOPED_TRACE(tag);
        ASSERT_NE(row(sheet, tag), nullptr);
        EXPECT_EQ(figure(sheet, tag), expected[static_cast<std::size_t>(tag - 1)]);
        EXPECT_EQ(name(sheet, tag), Define::CONFIRMATION_ITEM_NAMES[static_cast<std::size_t>((tag - 1) * 4 + 1)]);
        // Odd rows keep the layout's colour, even rows are grey.
        EXPECT_EQ(row(sheet, tag)->getChildByName("background")->getColor(),
                  tag % 2 == 0 ? engine::Color3B(132, 132, 132) : engine::Color3B(200, 220, 240));
    }
    EXPECT_EQ(row(sheet, 20), nullptr) << "no play-time row";
    EXPECT_EQ(name(sheet, 19), "Portraits");

    // Rows go down from the base position, one row height apart.
    EXPECT_FLOAT_EQ(row(sheet, 1)->getPositionY(), 1080.0f);
    EXPECT_FLOAT_EQ(row(sheet, 2)->getPositionY(), 1030.0f);
    auto* label = dynamic_cast<NumberingUI*>(row(sheet, 1)->getChildByName("base_position")->getChildren()[0]);
    EXPECT_EQ(label->getAnchorPoint(), Vec2(1.0f, 0.0f));
    EXPECT_EQ(label->getNumberImg(), NUMBER_IMG_UI_HALF_WINDOW_HEADER_TEXT);
    EXPECT_FLOAT_EQ(label->getSpacing(), 14.0f);

    // The window and its list.
    EXPECT_EQ(sheet->getWindow()->getPosition(), Vec2(270.0f, 480.0f));
    EXPECT_EQ(sheet->getScrollView()->getParent()->getName(), "background");
    EXPECT_EQ(sheet->getScrollView()->getContentSize(), engine::Size(420.0f, 420.0f));
    EXPECT_EQ(sheet->getScrollView()->getPosition(), Vec2(16.0f, 80.0f));

    // A snapshot: later changes do not reach the open sheet.
    save()->set(Player::LEVEL_KEY, 50);
    stepFrames(3);
    EXPECT_EQ(figure(sheet, 1), "42");
}

// The critical rate needs no world: the hero rows and the class effects, written before anything
// opens the master database.
class CriticalRateTest : public battletest::CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        writeMasterData(npctest::heroMasterData().table("player_class_effect", kClasses));
    }
    void TearDown() override {
        NpcSkillManager::getInstance()->unregisterAll();
        CharacterTest::TearDown();
    }
    static SaveDataManager* save() { return SaveDataManager::getInstance(); }
};

TEST_F(CriticalRateTest, CriticalRateAddsTheHeroSkillsAndTakesOffTheThirdClassEffect) {
    struct Case {
        int soldierClass;
        float heroSkill;  // the heroes' critical-chance effect
        const char* shown;
    };
    const Case cases[] = {{1, 0.0f, "5%"}, {2, 0.0f, "5%"}, {3, 0.0f, "3%"}, {1, 0.1f, "15%"}, {3, 0.125f, "15.5%"}};
    std::shared_ptr<Npc> hero = npctest::makeLoneHero(1);
    ASSERT_TRUE(hero);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        save()->set("selected_player_number", c.soldierClass);
        NpcSkillEntity skill;
        skill.type = NpcSkillManager::NPC_SKILL_CRITICAL_CHANCE;
        skill.effect = c.heroSkill;
        NpcSkillManager::getInstance()->registerNpcSkill(*hero, {skill});
        EXPECT_EQ(ActualConfirmationLayer::criticalRateText(ActualConfirmationLayer::getCriticalRatePercent()),
                  c.shown);
    }
}

TEST_F(ActualConfirmationLayerTest, WithoutAHeroManagerItShowsTheLicences) {
    std::weak_ptr<NpcManager> expired;
    {
        auto gone = std::make_shared<NpcManager>();
        expired = gone;
    }
    for (const std::weak_ptr<NpcManager>& none : {std::weak_ptr<NpcManager>(), expired}) {
        ActualConfirmationLayer* sheet = open(none);
        ASSERT_NE(sheet, nullptr);
        EXPECT_FALSE(sheet->isRecords());
        auto* licence = dynamic_cast<engine::ui::Text*>(sheet->getContent()->getChildByName("text"));
        ASSERT_NE(licence, nullptr);
        EXPECT_EQ(licence->getString(), "Licences of the libraries");
        EXPECT_EQ(sheet->getContent()->getChildByTag(1), nullptr);
        EXPECT_EQ(sheet->getScrollView()->getParent(), sheet->getWindow()->getChildByName("background"));
        sheet->removeFromParent();
    }
}

TEST_F(ActualConfirmationLayerTest, OpensDarkeningAndClosesWithItsButton) {
    AudioEngine::setCallRecording(true);
    ActualConfirmationLayer* sheet = open(heroes);
    ASSERT_NE(sheet, nullptr);
    sheet->retain();
    EXPECT_EQ(sheet->getDarkening()->getOpacity(), 0);
    EXPECT_EQ(sheet->getDarkening()->getColor(), engine::Color3B(0, 0, 0));
    stepFrames(10);  // 0.33 s
    EXPECT_EQ(sheet->getDarkening()->getOpacity(), 128);
    EXPECT_FLOAT_EQ(sheet->getScaleY(), 1.0f) << "opened";

    // Touches below the window reach nothing behind the sheet.
    auto* behind = engine::ui::Button::create();
    behind->setContentSize(engine::Size(540, 100));
    behind->ignoreContentAdaptWithSize(false);
    behind->setAnchorPoint(Vec2(0, 0));
    int behindTouches = 0;
    behind->addTouchEventListener([&](engine::Ref*, engine::ui::Widget::TouchEventType) { ++behindTouches; });
    layer->addChild(behind, -1);
    engine::Input::tap(2, Vec2(270, 40));
    EXPECT_EQ(behindTouches, 0);

    engine::Node* window = sheet->getWindow();
    window->retain();
    engine::Node* close = window->getChildByName("background")->getChildByName("close_btn");
    const Vec2 at = close->convertToWorldSpace(Vec2(24, 24));
    engine::Input::tap(1, at);
    int offs = 0;
    for (const auto& call : AudioEngine::calls())
        if (call.kind == AudioEngine::CallKind::Play && call.file == "se/off.wav") ++offs;
    EXPECT_EQ(offs, 1);
    stepFrames(5);
    EXPECT_EQ(window->getParent(), nullptr) << "the window folded away";
    EXPECT_EQ(sheet->getWindow(), nullptr);
    EXPECT_EQ(sheet->getParent(), layer) << "the darkening still fades";
    EXPECT_LT(sheet->getDarkening()->getOpacity(), 128);
    stepFrames(6);
    EXPECT_EQ(sheet->getParent(), nullptr);
    window->release();
    sheet->release();
    AudioEngine::setCallRecording(false);
}

TEST(ActualConfirmationPlayTime, TextShowsTheHoursOfTheDayMinutesAndSeconds) {
    EXPECT_EQ(ActualConfirmationLayer::playTimeText(0.0), "0:00:00");
    EXPECT_EQ(ActualConfirmationLayer::playTimeText(3725.9), "1:02:05");
    EXPECT_EQ(ActualConfirmationLayer::playTimeText(86400.0 + 61.0), "0:01:01") << "whole days drop out";
}

}  // namespace
