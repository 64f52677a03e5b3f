#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/base/Clock.h"
#include "engine/base/FileUtils.h"
#include "engine/input/Input.h"
#include "engine/loop/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "game/battle/NpcSkillManager.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/battle/World.h"
#include "game/core/EventManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/online/Http.h"
#include "game/scenes/GameScene.h"
#include "game/screens/BackgroundGoldPopup.h"
#include "game/screens/DatabasePopup.h"
#include "game/widgets/CustomDialog.h"
#include "game/widgets/NumberingUI.h"
#include "game/widgets/TutorialPopup.h"
#include "platform/DesktopAdSdk.h"
#include "tests/support/ApiTestSupport.h"
#include "tests/support/SceneTestSupport.h"
#include "tests/support/SearchPaths.h"

namespace gamescenetest {

using kvlma::test::kFrame;

// A signed-in English player at boot stage 1 against the loopback game server, the build's master
// data in the writable folder and the project's asset tree on the search paths as the launch adds
// them, sound calls recorded, the desktop advertisement SDK and a manual wall clock. The opening
// tutorial and the help pages the battle itself brings up (1 to 8) count as shown, so a scene
// starts on a quiet deferred queue unless a test says otherwise. No scene runs until start().
class GameSceneTest : public apitest::ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        std::filesystem::copy_file(std::filesystem::path(KVLMA_BINARY_DIR) / "masterdata" / "data.db",
                                   gameFile("data.db"), std::filesystem::copy_options::overwrite_existing);
        kvlma::test::addAssetSearchPaths();
        engine::setClock(clock);
        user = signedInUser();
        store()->setLanguageType(0);
        store()->set(SaveKeys::IS_FIRST_BOOT, 1);
        for (int type = TUTORIAL_OPENING; type <= TUTORIAL_REVIVE; ++type) markShown(type);
        store()->confirmSQLite();
        engine::AudioEngine::setCallRecording(true);
        engine::Director::getInstance()->setAnimationInterval(kFrame);
        TimeManager::getInstance()->init();
        Util::seedRandom(7);
        Util::updateNow();
    }
    void TearDown() override {
        // The scene (and with it the world and the bus) goes before the server: late answers must
        // find it gone.
        kvlma::test::runSceneWithLayer();
        engine::Director::getInstance()->stepFrame(kFrame);
        game = nullptr;
        PlayerSkillManager::getInstance()->unregisterPlayerSkill();
        NpcSkillManager::getInstance()->unregisterAll();
        engine::AudioEngine::setCallRecording(false);
        ApiTest::TearDown();
        engine::setClock(nullptr);
    }

    // Runs a new game scene, as the splash scene hands over to it: once this returns the scene has
    // entered the stage and not yet had a frame of its own.
    GameScene* start() {
        engine::Scene* scene = GameScene::createScene();
        if (scene == nullptr) return nullptr;
        engine::Director* director = engine::Director::getInstance();
        director->runWithScene(scene);
        if (director->getRunningScene() != scene) frames(1);  // the scene that ran is replaced at the frame's end
        game = GameScene::getRunning();
        return game;
    }

    static std::shared_ptr<World> world() { return World::getInstance().lock(); }
    static void markShown(int type, int shown = 1) { store()->setWithId(SaveKeys::TUTORIAL_, shown, type); }
    static std::set<int> shownTutorials() {
        std::set<int> shown;
        for (int type = TUTORIAL_OPENING; type <= TUTORIAL_RATING_PRESTIGE; ++type)
            if (store()->getWithId(SaveKeys::TUTORIAL_, 0, type) == 1) shown.insert(type);
        return shown;
    }
    static std::size_t queued() {
        std::shared_ptr<World> battle = world();
        return battle ? battle->uiActionQueue.size() : 0;
    }
    template <typename Event, typename... Args>
    static void post(Args&&... args) {
        ASSERT_NE(EventManager::getInstance(), nullptr);
        EventManager::getInstance()->sendEvent(std::make_shared<Event>(std::forward<Args>(args)...));
    }

    // Frames of the engine with the wall clock and the cached clock moving along; the answers of
    // transfers under way land before each.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            static_cast<void>(mlt::Http::waitForIdle(std::chrono::milliseconds(20)));  // a short pause at most
            clock->advanceSeconds(kFrame);
            Util::updateNow();
            engine::Director::getInstance()->stepFrame(kFrame);
        }
    }
    // Frames until the condition holds (at most `limit`); the number of frames, or -1.
    int framesUntil(const std::function<bool()>& condition, int limit = 300) {
        for (int i = 1; i <= limit; ++i) {
            frames(1);
            if (condition()) return i;
        }
        return -1;
    }

    template <typename T = engine::Node>
    T* hud(const std::string& name) const {
        return dynamic_cast<T*>(game->getHudLayer()->getChildByName(name));
    }
    static std::string textOf(engine::Node* node) {
        auto* label = dynamic_cast<NumberingUI*>(node);
        return label != nullptr ? label->getNumber() : "<no label>";
    }
    // A finger down and up on the node's anchor point.
    static void tap(const engine::Node* node, int touchId = 3) {
        ASSERT_NE(node, nullptr);
        engine::Input::tap(touchId, node->convertToWorldSpaceAR(engine::Vec2(0, 0)));
    }

    // Takes the world's deferred actions as they are now and runs them one at a time, and names
    // what each brought up: "tutorial N" for a one-time popup (left again through its own way out,
    // which marks N shown), "offline gold" for the offline-gold popup (taken away again), "-" for
    // nothing on screen. Actions queued meanwhile stay in the world's queue.
    std::vector<std::string> drainQueue() {
        std::deque<std::function<void()>> pending;
        if (std::shared_ptr<World> battle = world()) pending = std::exchange(battle->uiActionQueue, {});
        std::vector<std::string> names;
        TimeManager* time = TimeManager::getInstance();
        for (std::function<void()>& action : pending) {
            const std::set<int> before = shownTutorials();
            if (action) action();
            if (framesUntil([time] { return time->isPaused(); }, 30) < 0) {
                names.push_back("-");
                continue;
            }
            frames(4);  // the page's or the dialog's opening
            if (auto* gold = scenetest::findInRunningScene<BackgroundGoldPopup>()) {
                names.push_back("offline gold");
                gold->removeFromParentAndCleanup(true);
                time->unpause();
                continue;
            }
            if (auto* help = scenetest::findInRunningScene<DatabasePopup>()) {
                tap(help->getController()->getChildByName("close"));
            } else if (auto* dialog = scenetest::findInRunningScene<CustomDialog>()) {
                tap(dialog->getNoButton());
            }
            framesUntil([time] { return !time->isPaused(); }, 30);
            frames(2);
            std::string name = "?";
            for (int type : shownTutorials())
                if (!before.contains(type)) name = "tutorial " + std::to_string(type);
            names.push_back(name);
        }
        return names;
    }

    // The sound files started since the last call, with "(loop)" after the looping ones.
    static std::vector<std::string> started() {
        std::vector<std::string> files;
        for (const auto& call : engine::AudioEngine::calls())
            if (call.kind == engine::AudioEngine::CallKind::Play)
                files.push_back(call.file + (call.loop ? "(loop)" : ""));
        engine::AudioEngine::clearCalls();
        return files;
    }
    static std::vector<int> stoppedIds() {
        std::vector<int> ids;
        for (const auto& call : engine::AudioEngine::calls())
            if (call.kind == engine::AudioEngine::CallKind::Stop) ids.push_back(call.audioId);
        return ids;
    }

    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    const std::shared_ptr<platform::DesktopAdSdk>& adSdk = phone.adSdk;
    gameserver::NewUser user;
    GameScene* game = nullptr;
};

}  // namespace gamescenetest
