/*
 * Leads from boot to battle through a chain of callbacks. init builds the terms layout under a
 * fading black cover, then opens the rename form or goes directly to the next-mission screen.
 * Closing the form starts a transition that swaps the layout for that screen, and completing the
 * screen records the boot stage and replaces the scene. The form and the screen leave the scene by
 * themselves, so the callbacks clear the pointers to them.
 */
#include "game/scenes/FirstBootScene.h"

#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/loop/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "game/core/Define.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SoundManager.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/menus/PlayerNameLayer.h"
#include "game/online/KvlAPI.h"
#include "game/scenes/GameScene.h"
#include "game/scenes/Hud.h"
#include "game/screens/NextMissionInfoLayer.h"
#include "game/widgets/CommonDialog.h"
#include "game/widgets/NumberingUI.h"
#include "game/widgets/TransitionPopup.h"

namespace {

constexpr float kBlackFadeSeconds = 0.3f;
constexpr float kNameFormDelay = 0.2f;
constexpr float kTransitionSeconds = 0.3f;

}  // namespace

engine::Scene* FirstBootScene::createScene() {
    engine::Scene* scene = engine::Scene::create();
    if (FirstBootScene* layer = create()) scene->addChild(layer);
    return scene;
}

FirstBootScene* FirstBootScene::create() { return engine::createAndInit<FirstBootScene>(); }

bool FirstBootScene::init() {
    if (!SceneBaseLayer::init()) return false;
    TimeManager::getInstance()->backKeyAllowed = true;

    for (Plist plist : {Plist::PARTS, Plist::PARTS_SPECIAL, Plist::UI, Plist::MISSION, Plist::MISSION_TEXT})
        Util::addSpriteFrame(plist);
    Util::setFullScreenBg(this);

    termsLayout = engine::LayoutLoader::createNode("terms_layer.csb");
    if (termsLayout == nullptr) {
        engine::log("FirstBootScene: cannot load terms_layer.csb");
        return false;
    }
    addChild(termsLayout);
    // Looked up early so that a layout without the placeholder fails init before a screen is
    // opened; the clock is built from it at the end.
    engine::Node* clockPlaceholder = termsLayout->getChildByName("clock_base_position");
    if (clockPlaceholder == nullptr) {
        engine::log("FirstBootScene: terms_layer.csb has no clock_base_position");
        return false;
    }

    // Starts opaque over the layout and removes itself after the fade, so no pointer to it is
    // kept.
    auto* black = engine::LayerColor::create(engine::Color4B(0, 0, 0, 255));
    addChild(black, Define::ZORDER_FOREGROUND);
    black->runAction(
        engine::Sequence::create(engine::FadeOut::create(kBlackFadeSeconds), engine::RemoveSelf::create()));

    if (SaveDataManager::getInstance()->isFirstBoot()) {
        nameForm = PlayerNameLayer::create(nullptr);
        if (nameForm == nullptr) {
            engine::log("FirstBootScene: cannot build the rename form");
            return false;
        }
        nameForm->closeCallback = [this] { onNameFormClosed(); };
        // Added hidden and shown by the delayed action below. The delay is 0.2 s and the black
        // fade 0.3 s, so the form starts to open about 0.1 s before the cover is gone.
        nameForm->setVisible(false);
        addChild(nameForm, Define::ZORDER_DIALOG);
        runAction(engine::Sequence::create(engine::DelayTime::create(kNameFormDelay), engine::CallFunc::create([this] {
                                               SoundManager::playOn();
                                               nameForm->setVisible(true);
                                               CommonDialog::OpenAnim(nameForm);
                                           })));
    } else {
        // On this path the terms layout stays in place beneath the next-mission screen; only the
        // rename path takes it away.
        showNextMission();
    }

    // The clock takes the placeholder's place (createClock takes the placeholder away).
    clock = Hud::createClock(clockPlaceholder);
    // A clock that could not be built is tolerated here and in update().
    if (clock != nullptr) addChild(clock, clock->getLocalZOrder());

    scheduleUpdate();
    return true;
}

void FirstBootScene::update(float dt) {
    // Refreshed before the clock, which would otherwise show the time of an earlier frame.
    Util::updateNow();
    if (clock != nullptr) Hud::updateClock(clock);
    SoundManager::getInstance()->update(dt);
}

void FirstBootScene::onNameFormClosed() {
    nameForm = nullptr;  // the form has left the screen
    TransitionPopup::create(
        [this] {
            // The layout goes inside the transition's callback rather than at once, so the swap
            // belongs to the transition.
            if (termsLayout != nullptr) {
                termsLayout->removeFromParent();
                termsLayout = nullptr;
            }
            showNextMission();
        },
        kTransitionSeconds, kTransitionSeconds);
}

void FirstBootScene::showNextMission() {
    NextMissionInfoLayer* screen = NextMissionInfoLayer::create();
    if (screen == nullptr) {
        engine::log("FirstBootScene: cannot build the next-mission screen");
        return;
    }
    // Set before the screen is added, so it cannot end without reaching onNextMissionDone.
    screen->completionCallback = [this] { onNextMissionDone(); };
    addChild(screen);
    nextMission = screen;
}

void FirstBootScene::onNextMissionDone() {
    nextMission = nullptr;  // the screen removes itself
    finished = true;
    // Must come before updateUserSetting, which commits the store when a token exists and so saves
    // the new boot stage with it.
    SaveDataManager::getInstance()->setIsFirstBoot();
    KvlAPI::updateUserSetting([] {});
    // If the battle scene cannot be built, this scene simply stays.
    if (engine::Scene* battle = GameScene::createScene()) engine::Director::getInstance()->replaceScene(battle);
}
