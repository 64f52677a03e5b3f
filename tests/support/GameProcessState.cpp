// The game's part of the reset between tests, linked into every suite that links the game.
#include <chrono>
#include <cstdio>

#include "game/battle/BattleWorld.h"
#include "game/battle/NpcSkillManager.h"
#include "game/battle/PlayerAchievement.h"
#include "game/battle/PlayerArtifact.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/battle/SpriteBullet.h"
#include "game/battle/World.h"
#include "game/core/EventManager.h"
#include "game/core/SQLiteManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SoundManager.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/core/models/AchievementModel.h"
#include "game/core/models/ArtifactModel.h"
#include "game/core/models/BulletModel.h"
#include "game/core/models/EnemyGroupModel.h"
#include "game/core/models/EnemyModel.h"
#include "game/core/models/LevelModel.h"
#include "game/core/models/NpcHpModel.h"
#include "game/core/models/NpcLevelModel.h"
#include "game/core/models/NpcModel.h"
#include "game/core/models/NpcSkillModel.h"
#include "game/core/models/PlayerClassModel.h"
#include "game/core/models/PlayerModel.h"
#include "game/core/models/PlayerSkillModel.h"
#include "game/core/models/ShopItemModel.h"
#include "game/core/models/SoundModel.h"
#include "game/core/models/TutorialModel.h"
#include "game/core/models/VirtualItemModel.h"
#include "game/core/models/WorldModel.h"
#include "game/menus/ArmsMenuLayer.h"
#include "game/menus/MainMenuLayer.h"
#include "game/menus/NpcMenuLayer.h"
#include "game/menus/NpcSkillInfoLayer.h"
#include "game/menus/PlayerMenuLayer.h"
#include "game/menus/ShopMenuLayer.h"
#include "game/online/AdfuriManager.h"
#include "game/online/AnalyticsManager.h"
#include "game/online/ConnectionWarning.h"
#include "game/online/Http.h"
#include "game/online/IapManager.h"
#include "game/online/KvlAPI.h"
#include "game/scenes/GameScene.h"
#include "game/scenes/PlayerSelectScene.h"
#include "game/screens/SettingLayer.h"
#include "game/widgets/AnimationPopup.h"
#include "game/widgets/CommonDialog.h"
#include "platform/AdSdk.h"
#include "platform/AnalyticsPlugin.h"
#include "platform/JavaActivity.h"
#include "platform/StorePlugin.h"
#include "tests/support/GameProcessState.h"
#include "tests/support/ProcessState.h"

namespace kvlma::test {

// Leaves KvlAPI::requestQueueSending as it is; resetGameState() clears that flag separately.
void forgetRankings() {
    KvlAPI::userRanking = 0;
    KvlAPI::rankingIdsForReward.clear();
    KvlAPI::rankingInfo.clear();
}

namespace {

// The comma fold calls destroyInstance() on each listed model from left to right. A model that is
// not in the list keeps its instance, and with it the rows of an earlier test.
template <typename... Models>
void destroyModels() {
    (Models::destroyInstance(), ...);
}

// Ends running work first, then the world and the event bus, then the singletons, and last the
// plain statics and platform hooks. The wait for transfers is limited: after 10 s it prints a
// message and the reset goes on.
void resetGameState() {
    // Answers of transfers a test left running would land in the next test.
    if (!mlt::Http::waitForIdle(std::chrono::seconds(10)))
        std::fprintf(stderr, "test reset: a transfer is still running after 10 s\n");
    // Has to come before World::finalize(), because getInstance() gives a weak pointer that can be
    // locked only while the world lives. With no world running, the lock gives null.
    leaveBehind(World::getInstance().lock());
    // Fixtures such as EnemyTest finalize the world in their own TearDown, so this call may find
    // it already ended. It covers tests that leave one running.
    World::finalize();
    BattleWorld::setInstance({});
    GameScene::resetStatics();
    EventManager::finalize();

    PlayerArtifact::destroyInstance();
    PlayerSkillManager::destroyInstance();
    NpcSkillManager::destroyInstance();
    PlayerAchievement::destroyInstance();
    IapManager::destroyInstance();
    AdfuriManager::destroyInstance();
    AnalyticsManager::destroyInstance();
    TimeManager::destroyInstance();
    // Dropping the instance makes the next test start with a new save manager instead of values
    // held from the last save file.
    SaveDataManager::destroyInstance();
    destroyModels<AchievementModel, ArtifactModel, BulletModel, EnemyGroupModel, EnemyModel, LevelModel, NpcHpModel,
                  NpcLevelModel, NpcModel, NpcSkillModel, PlayerClassModel, PlayerModel, PlayerSkillModel,
                  ShopItemModel, SoundModel, TutorialModel, VirtualItemModel, WorldModel>();
    SoundManager::destroyInstance();
    // Last of the singletons, after the save data and the models, so none of those outlives the
    // database manager.
    SQLiteManager::destroyInstance();

    forgetRankings();
    KvlAPI::requestQueueSending = false;
    ConnectionWarning::hasWarned = false;
    PlayerSelectScene::selected_player_class = 0;
    // An empty source removes a function that a test may have set, along with anything it
    // captured.
    SpriteBullet::setFrameSource({});
    Util::resetStatics();
    SettingLayer::resetStatics();
    AnimationPopup::resetStatics();
    CommonDialog::resetStatics();
    // The menus' handler slots of the bus that just ended.
    const auto forget = [](auto&... slots) { (slots.forget(), ...); };
    // Some menus keep an array of slots instead of a single one, so each element is forgotten in
    // turn. Taking the arrays and slots by reference matters: copies would leave the static slots
    // unchanged.
    const auto forgetAll = [](auto&... arrays) {
        ((std::for_each(arrays.begin(), arrays.end(), [](EventSlot& s) { s.forget(); })), ...);
    };
    // These slots are static and outlive both the menus and the bus. An id left in one would refer
    // to a handler of the ended bus while the next test runs on a new one.
    forget(MainMenuLayer::onoffEventId, MainMenuLayer::prestigeEventId, MainMenuLayer::virtualItemEventId);
    forget(PlayerMenuLayer::buttonUpdateId, PlayerMenuLayer::dmgEventId, PlayerMenuLayer::nameUpdateEventId,
           PlayerMenuLayer::relicUpdateEventId, PlayerMenuLayer::worldUpdateEventId, NpcMenuLayer::updateEventId,
           NpcSkillInfoLayer::nameUpdateEventId, ArmsMenuLayer::dmgEventId, ShopMenuLayer::dmgEventId,
           ShopMenuLayer::levelUpdateEventId, ShopMenuLayer::purchaseEventId);
    forgetAll(PlayerMenuLayer::goldUpdateEventId, NpcMenuLayer::goldUpdateEventId, NpcMenuLayer::diamondUpdateEventId,
              NpcMenuLayer::nameUpdateEventId, NpcMenuLayer::dieEventId, NpcMenuLayer::spawnEventId,
              ArmsMenuLayer::updateEventId, ShopMenuLayer::updateEventId);
    // Comes after the wait at the top, so transfers still running there are not affected by the
    // change of timeouts.
    mlt::Http::setTimeouts({});

    // Handlers set by a test can capture its fixture, which is gone by the next test, so they are
    // replaced with empty ones.
    platform::JavaNatives::setUnConsumedItemsHandler({});
    platform::JavaNatives::setInterstitialClosedHandler({});
    platform::JavaNatives::setInterstitialErrorHandler({});
    // Platform objects can belong to a fixture, as the phone member of HeroTest does. Installing
    // null keeps the next test from reaching the previous test's objects.
    platform::installJavaActivity(nullptr);
    platform::installStorePlugin(nullptr);
    platform::installAnalyticsPlugin(nullptr);
    platform::installAdSdk(nullptr);
}

// Initializing this constant is what registers the reset, with no call from a test. The comma
// expression drops the result of addProcessReset() and yields true.
const bool registered = (addProcessReset(resetGameState), true);

}  // namespace
}  // namespace kvlma::test
