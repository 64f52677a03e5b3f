// The game's wiring: it installs the hooks through which lower folders reach higher ones
// (game/core/GameHooks.h). Its library is linked whole, so this runs in every program of the game.
#include "game/core/GameHooks.h"

#include "engine/loop/Director.h"
#include "game/battle/GoldManager.h"
#include "game/battle/PlayerArtifact.h"
#include "game/core/models/TutorialModel.h"
#include "game/online/IapManager.h"
#include "game/online/KvlAPI.h"
#include "game/online/OpenUrl.h"
#include "game/scenes/GameScene.h"
#include "game/scenes/SplashScene.h"
#include "game/screens/BackgroundGoldPopup.h"
#include "game/screens/DatabaseLayer.h"
#include "game/screens/DatabasePopup.h"
#include "game/screens/NextMissionInfoLayer.h"

namespace {

// Only stores the hooks: the singletons are fetched inside the lambdas, when a hook is called, so
// none of them has to exist yet while this runs.
bool install() {
    GameHooks::requestNewUser() = [] { KvlAPI::createUserData(); };
    GameHooks::ownedArtifacts() = [] { return PlayerArtifact::getInstance()->getArtifactEntities(); };
    GameHooks::offerBackgroundGold() = [](const boost::multiprecision::cpp_int& gold) {
        BackgroundGoldPopup::create(gold);
    };
    GameHooks::restartAtSplash() = [] { engine::Director::getInstance()->replaceScene(SplashScene::createScene()); };
    GameHooks::createEncyclopedia() = []() -> engine::Node* {
        return DatabaseLayer::create({DATABASE_MISSION, DATABASE_SOLDIER, DATABASE_ENEMY}, true);
    };
    GameHooks::creditDiamonds() = [](const boost::multiprecision::cpp_int& amount, bool purchased) {
        // The shared pointer keeps the manager alive for the whole call. Without a manager nothing
        // is credited and the caller gets false.
        const std::shared_ptr<GoldManager> gold = GoldManager::getInstance();
        if (!gold) return false;
        if (purchased) {
            gold->purchaseDiamond(amount);
        } else {
            gold->giveDiamond(amount);
        }
        return true;
    };
    GameHooks::inspectDiamonds() = [] { GoldManager::inspectDiamond(); };
    GameHooks::createNextMissionScreen() = [](const GameHooks::CompletionMaker& makeCompletion) -> engine::Node* {
        NextMissionInfoLayer* screen = NextMissionInfoLayer::create();
        if (screen == nullptr) return nullptr;
        // The maker needs the screen's world, so the completion can only be built once the screen
        // exists.
        screen->completionCallback = makeCompletion(screen->getWorld());
        return screen;
    };
    GameHooks::isPurchasing() = [] { return IapManager::getInstance()->isPurchasing(); };
    // The beginner offer in TutorialPopup retains its popup and dialog until done runs and
    // releases them there, so done has to be passed on even for a purchase that fails.
    GameHooks::purchase() = [](const std::string& product, std::function<void(bool credited)> done) {
        IapManager::getInstance()->startPurchaseProcess(product, std::move(done));
    };
    GameHooks::openStorePage() = [] { OpenUrl::openStore(); };
    GameHooks::createHelpPopup() = [](int row, const engine::Size& pageSize,
                                      std::function<void()> onClose) -> engine::Node* {
        // The row is captured by value because the page callback may run after this hook has
        // returned; the page number it receives is ignored. TutorialPopup passes type + 1, so type
        // 0 shows row 1.
        DatabasePopup* help = DatabasePopup::create(
            0, 1,
            [row](engine::Node* page, int) {
                DatabasePopup::setHelpContent(page, TutorialModel::getInstance()->get(row));
            },
            pageSize, 0.0f);
        // With no popup onClose is dropped unrun; TutorialPopup sees the null result and closes
        // itself instead.
        if (help != nullptr) help->closeCallback = std::move(onClose);
        return help;
    };
    GameHooks::endGame() = [](GameScene* scene) { scene->killTask(); };
    return true;
}

// Initialising this constant is what calls install(), during the program's static initialisation;
// the true it returns serves no other purpose.
[[maybe_unused]] const bool installed = install();

}  // namespace
