/*
 * Shows an amount of gold over the battle and runs to its end on one timed sequence, without
 * input. create(gold) makes the bare popup, whose init attaches it to the battle world, and show
 * then pauses the time points, builds the window and starts the sequence that calls payOut and
 * finally removes the popup. The paused flag records that the pause is still to be given back:
 * payOut does so normally, onExit when the popup leaves earlier. The saved offline gold is cleared
 * in payOut and not before, so a popup taken away early leaves it in the save.
 */
#include "game/screens/BackgroundGoldPopup.h"

#include <memory>

#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Text.h"
#include "game/battle/Gold.h"
#include "game/battle/GoldManager.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SoundManager.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/widgets/CommonDialog.h"
#include "game/widgets/NumberingUI.h"

namespace {

const engine::Vec2 kCentre(270.0f, 480.0f);
// Counted from the opening, the flash starts at 0.4 s and is fully white at 1.4 s, the pay-out
// comes at 1.6 s, the flash is gone at 1.8 s and the popup at 2.0 s. Keep kFlashRise below
// kUntilPayOut and kFlashFall below kUntilRemoval, or a fade is cut short.
constexpr float kFlashStart = 0.4f;
constexpr float kFlashRise = 1.0f;
constexpr float kUntilPayOut = 1.2f;
constexpr float kFlashFall = 0.2f;
constexpr float kUntilRemoval = 0.4f;
constexpr float kAmountSpacing = 22.0f;

}  // namespace

const char* BackgroundGoldPopup::layoutFile(int lang) {
    // Every index other than 0 and 1, even an unexpected one, ends in the default, so the caller
    // gets a file name in each case.
    switch (lang) {
        case 0:
            return "lumaform/background_bonus_dialog_layer.csb";
        case 1:
            return "lumaform/background_bonus_dialog_layer_en.csb";
        default:
            return "lumaform/background_bonus_dialog_layer_zh.csb";
    }
}

BackgroundGoldPopup* BackgroundGoldPopup::create() {
    BackgroundGoldPopup* popup = engine::createAndInit<BackgroundGoldPopup>();
    // payOut divides by coinCount - 1, so this has to be set, and be above 1, before any gold is
    // paid.
    if (popup != nullptr) popup->coinCount = 16;
    return popup;
}

bool BackgroundGoldPopup::init() {
    // Checked before the full-screen count is raised: a popup that is never shown must not hold
    // back the game scene's deferred actions for good.
    std::shared_ptr<World> world = World::getInstance().lock();
    if (!world) {
        engine::log("BackgroundGoldPopup: no battle world to show the offline gold in");
        return false;
    }
    if (!FullScreenLayer::init()) return false;
    Util::blockRaycast(this);
    // The popup attaches itself, so a caller must not add the returned node to a parent again.
    world->addNode(this, Define::ZORDER_FULLSCREEN);
    if (getParent() == nullptr) {
        // Nobody put it on screen (no node listener): it would never run its pay-out or leave the
        // scene, so it counts as a popup that could not be made.
        TimeManager::getInstance()->removeFullscreen(this);
        engine::log("BackgroundGoldPopup: the battle world did not show the popup");
        return false;
    }
    return true;
}

BackgroundGoldPopup* BackgroundGoldPopup::create(const BigInt& gold) {
    BackgroundGoldPopup* popup = create();
    if (popup == nullptr) return nullptr;
    popup->show(gold);
    return popup;
}

void BackgroundGoldPopup::show(const BigInt& gold) {
    TimeManager::getInstance()->pause(PAUSE_BACKGROUND_GOLD);
    paused = true;

    flash =
        engine::LayerColor::create(engine::Color4B(255, 255, 255, 0), getContentSize().width, getContentSize().height);
    addChild(flash);

    const char* file = layoutFile(Util::getLang());
    engine::Node* layout = engine::LayoutLoader::createNode(file);
    if (layout == nullptr) {
        // The gold is still paid out; only the greeting is missing.
        engine::log("BackgroundGoldPopup: cannot load %s", file);
        layout = engine::Node::create();
    }
    layout->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    layout->setPosition(kCentre);
    addChild(layout);
    window = layout->getChildByName("window");
    // Without a window node there is no greeting and no amount, but the sequence below still runs
    // and pays.
    if (window != nullptr) {
        CommonDialog::OpenAnim(window);
        if (auto* description = dynamic_cast<engine::ui::Text*>(window->getChildByName("description")))
            description->setString(Define::GET_BACKGROUND_GOLD[static_cast<std::size_t>(Util::getLang())]);
        amountLabel = NumberingUI::create(Util::cppIntToSymbol(gold), NUMBER_IMG_GOLD, kAmountSpacing);
        if (amountLabel != nullptr) {
            amountLabel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
            if (engine::Node* place = window->getChildByName("num_base"))
                amountLabel->setPosition(place->getPosition());
            window->addChild(amountLabel);
        }
    }

    engine::LayerColor* white = flash;
    // The sequence runs on the popup itself, so its steps go no further once the popup is removed.
    // gold is captured by value because the reference may no longer be valid when payOut is called
    // 1.6 s later.
    runAction(engine::Sequence::create(
        engine::DelayTime::create(kFlashStart),
        engine::CallFunc::create([white]() { white->runAction(engine::FadeIn::create(kFlashRise)); }),
        engine::DelayTime::create(kUntilPayOut), engine::CallFunc::create([this, gold]() { payOut(gold); }),
        engine::DelayTime::create(kUntilRemoval), engine::RemoveSelf::create()));
}

void BackgroundGoldPopup::payOut(const BigInt& gold) {
    flash->runAction(engine::FadeOut::create(kFlashFall));
    // Cleared together with the pause, so that onExit, which follows when the popup is removed,
    // does not end it a second time.
    paused = false;
    TimeManager::getInstance()->unpause(PAUSE_BACKGROUND_GOLD);
    SoundManager::getInstance()->playSE("se/reward.wav", false);

    std::shared_ptr<World> world = World::getInstance().lock();
    // With no battle world there is nowhere to drop the coins; returning here leaves the saved
    // amount as it was.
    if (!world) return;
    if (const std::shared_ptr<GoldManager>& goldManager = world->getGoldManager()) {
        // With 16 coins, 100 gold has a rest of 100 % 15 = 10: 90 goes out as 15 coins of 6, and
        // one more coin carries 10. For 150 the rest is 0 and 15 coins of 10 are enough.
        if (gold >= coinCount) {
            // coinCount - 1 equal coins, then one coin with what does not divide.
            const int shared = coinCount - 1;
            const BigInt rest = gold % shared;
            goldManager->spawnGold(gold - rest, shared, kCentre, Gold::GOLD, false, 0.0f);
            if (rest > 0) goldManager->spawnGold(rest, 1, kCentre, Gold::GOLD, false, 0.0f);
        } else if (gold > 0) {
            // Below coinCount there is one coin for each unit of gold, so 5 gold makes 5 coins.
            // The amount is under 16 here, so the cast to int cannot overflow.
            goldManager->spawnGold(gold, static_cast<int>(gold), kCentre, Gold::GOLD, false, 0.0f);
        }
    } else {
        engine::log("BackgroundGoldPopup: the battle world has no gold manager to pay %s", gold.str().c_str());
    }
    SaveDataManager* save = SaveDataManager::getInstance();
    // Zeroed before confirmSQLite, so that call already finds the new value.
    save->setBackgroundGold(0);
    save->confirmSQLite();
    if (window != nullptr) {
        // The window goes (with the amount) at the end of its fold; keep no pointer to it.
        CommonDialog::CloseAnim(window, nullptr);
        window = nullptr;
        amountLabel = nullptr;
    }
}

void BackgroundGoldPopup::onExit() {
    // Taken away before its pay-out (its scene replaced): the battle must not stay paused for good.
    if (paused) {
        paused = false;
        TimeManager::getInstance()->unpause(PAUSE_BACKGROUND_GOLD);
    }
    FullScreenLayer::onExit();
}
