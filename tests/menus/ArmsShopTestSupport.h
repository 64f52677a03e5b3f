#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/input/Input.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/battle/GoldManager.h"
#include "game/battle/World.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/widgets/AnimationPopup.h"
#include "game/widgets/CommonDialog.h"
#include "platform/AdSdk.h"
#include "platform/DesktopAdSdk.h"
#include "platform/DesktopJavaActivity.h"
#include "tests/support/BattleTestSupport.h"
#include "tests/support/CharacterTestSupport.h"
#include "tests/support/MasterDataFixture.h"
#include "tests/support/NullPlatform.h"
#include "tests/support/TempDir.h"

namespace armsshoptest {

constexpr float kFrame = 1.0f / 30.0f;
// Engine language code 0 is not Japanese nor Chinese: the English texts.
constexpr int kEnglish = 0;

// A battle world over the master rows the test gives, on the test scene's layer, with the game's
// own layouts, sheets and animations on the search path, the desktop advertisement SDK and Java
// activity (online) and English texts. The menus are built by the tests.
class ArmsShopTest : public battletest::CharacterTest {
protected:
    void setUpWorld(const kvlma::test::MasterDataFixture& master) {
        engine::FileUtils::getInstance()->addSearchPath(kvlma::test::sourcePath("assets/default_embedded").string() +
                                                        "/");
        engine::FileUtils::getInstance()->addSearchPath(kvlma::test::sourcePath("assets/default").string() + "/");
        Util::addSpriteFrame(Plist::PARTS);  // the head-up display's sheet: icons, coins, glyphs
        writeMasterData(master);
        save()->set(SaveKeys::LANGUAGE_TYPE, kEnglish);
        TimeManager::getInstance()->init();
        Util::updateNow();
        world = battletest::startWorldOn(layer);
        gold = world->getGoldManager();
        engine::AudioEngine::setCallRecording(true);
    }
    void TearDown() override {
        engine::AudioEngine::setCallRecording(false);
        gold.reset();
        world.reset();
        World::finalize();
        CharacterTest::TearDown();
    }

    static SaveDataManager* save() { return SaveDataManager::getInstance(); }
    void frames(int count) { stepFrames(count); }
    // Moves the wall clock on (and the game's cached copy of it).
    void advance(double seconds) {
        clock->advanceSeconds(seconds);
        Util::updateNow();
    }

    // The sounds played since the last call.
    static std::vector<std::string> sounds() {
        std::vector<std::string> files;
        for (const auto& call : engine::AudioEngine::calls())
            if (call.kind == engine::AudioEngine::CallKind::Play) files.push_back(call.file);
        engine::AudioEngine::clearCalls();
        return files;
    }

    // A tap in the middle of the node, as the player's finger would land there.
    static void tapOn(engine::Node* node) {
        const engine::Size size = node->getContentSize();
        engine::Input::tap(1, node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)));
    }
    // A touch on the node that scrolls the list by `by` before it ends.
    static void dragOn(engine::Node* node, float by) {
        const engine::Size size = node->getContentSize();
        const engine::Vec2 at = node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
        engine::Input::touchBegan(1, at);
        engine::Input::touchMoved(1, at + engine::Vec2(0, by));
        engine::Input::touchEnded(1, at + engine::Vec2(0, by));
    }

    static engine::ui::Button* buttonOf(engine::Node* row) {
        return dynamic_cast<engine::ui::Button*>(row->getChildByName("button"));
    }
    static std::string textOf(engine::Node* parent, const std::string& name) {
        auto* text = dynamic_cast<engine::ui::Text*>(parent->getChildByName(name));
        return text != nullptr ? text->getString() : "<none>";
    }
    // Bright look: the button is bright and its children are at full opacity.
    static bool looksEnabled(engine::ui::Button* button) { return button->isBright(); }

    std::vector<CommonDialog*> dialogs() const {
        std::vector<CommonDialog*> found;
        for (engine::Node* child : layer->getChildren())
            if (auto* dialog = dynamic_cast<CommonDialog*>(child)) found.push_back(dialog);
        return found;
    }
    std::vector<AnimationPopup*> popups() const {
        std::vector<AnimationPopup*> found;
        for (engine::Node* child : layer->getChildren())
            if (auto* popup = dynamic_cast<AnimationPopup*>(child)) found.push_back(popup);
        return found;
    }

    kvlma::test::NullPlatform phone;
    const std::shared_ptr<platform::DesktopJavaActivity>& activity = phone.activity;
    const std::shared_ptr<platform::DesktopAdSdk>& sdk = phone.adSdk;
    std::shared_ptr<World> world;
    std::shared_ptr<GoldManager> gold;
};

}  // namespace armsshoptest
