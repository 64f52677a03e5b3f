#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "config/Settings.h"
#include "engine/base/FileUtils.h"
#include "engine/input/Input.h"
#include "engine/loop/Director.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Text.h"
#include "game/battle/GoldManager.h"
#include "game/battle/SupplyManager.h"
#include "game/battle/World.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/widgets/CommonDialog.h"
#include "platform/AdSdk.h"
#include "platform/DesktopAdSdk.h"
#include "platform/DesktopJavaActivity.h"
#include "tests/support/BattleTestSupport.h"
#include "tests/support/CharacterTestSupport.h"
#include "tests/support/NullPlatform.h"

namespace supplytest {

constexpr float kFrame = 1.0f / 30.0f;
// The buttons of the supply dialog (and of the two-button dialogs) on screen.
const engine::Vec2 kYes(170, 360);
const engine::Vec2 kNo(370, 360);
const engine::Vec2 kOk(270, 360);

// A seed of the shared generator whose next outputs leave the wanted remainders, in order: each
// pair is (divisor, remainder).
inline std::uint32_t seedGiving(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& draws) {
    for (std::uint32_t seed = 0;; ++seed) {
        std::mt19937 probe(seed);
        bool fits = true;
        for (const auto& [divisor, remainder] : draws) {
            if (probe() % divisor != remainder) {
                fits = false;
                break;
            }
        }
        if (fits) return seed;
    }
}

// Makes the shared generator give the remainders next.
inline void scriptRandom(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& draws) {
    Util::seedRandom(seedGiving(draws));
}

inline const char* kLevels = "id,gold,gold_exponential\n1,5,0\n2,7,0\n";
inline const char* kWorlds = "id,background,bgm\n1,bg_1,bgm_1\n";

// A battle world on the test scene's layer with a gold manager and the dialogs' layouts, the
// desktop advertisement SDK and Java activity (online), and the skills tutorial shown so the supply
// cycle runs. The supply manager is the one the world built, unless a test attaches its own.
class SupplyTest : public battletest::CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        engine::FileUtils::getInstance()->addSearchPath(kvlma::test::fixturePath("widgets").string() + "/");
        for (const char* name : {"gold.png", "gold2.png", "diamond_1_icon.png", "diamond_0_icon.png"})
            engine::SpriteFrameCache::getInstance()->addSpriteFrame(
                engine::SpriteFrame::create(nullptr, engine::Rect(0.0f, 0.0f, 40.0f, 40.0f)),
                std::string("parts/") + name);
        writeMasterData(kvlma::test::MasterDataFixture().table("levels", kLevels).table("worlds", kWorlds));
        TimeManager::getInstance()->init();
        Util::updateNow();
        save()->setWithId(SaveKeys::TUTORIAL_, 1, 10);
        world = battletest::startWorldOn(layer);
        gold = world->getGoldManager();
        supply = world->getSupplyManager();
    }
    void TearDown() override {
        supply.reset();
        gold.reset();
        world.reset();
        World::finalize();
        CharacterTest::TearDown();
    }

    static SaveDataManager* save() { return SaveDataManager::getInstance(); }
    static void tap(const engine::Vec2& at) { engine::Input::tap(1, at); }
    void frames(int count) { stepFrames(count); }

    // A drop on offer: the cycle's timer runs out in one frame.
    void offerDrop() {
        supply->setTimer(0.0f);
        supply->onFrame(kFrame);
    }
    // The dialogs open on the layer, newest last.
    std::vector<CommonDialog*> dialogs() const {
        std::vector<CommonDialog*> found;
        for (engine::Node* child : layer->getChildren())
            if (auto* dialog = dynamic_cast<CommonDialog*>(child)) found.push_back(dialog);
        return found;
    }
    std::vector<std::string> dialogTexts() const {
        std::vector<std::string> texts;
        for (CommonDialog* dialog : dialogs())
            texts.push_back(dialog->getDescription() ? dialog->getDescription()->getString() : "");
        return texts;
    }
    // Makes the player exempt from video advertisements (a large diamond pack bought).
    static void exempt() { save()->addPurchasedNum(kvlma::settings::packageId() + ".diamond3"); }

    kvlma::test::NullPlatform phone;
    const std::shared_ptr<platform::DesktopJavaActivity>& activity = phone.activity;
    const std::shared_ptr<platform::DesktopAdSdk>& sdk = phone.adSdk;
    std::shared_ptr<World> world;
    std::shared_ptr<GoldManager> gold;
    std::shared_ptr<SupplyManager> supply;
};

}  // namespace supplytest
