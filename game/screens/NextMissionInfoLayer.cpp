/*
 * Builds the mission card for the saved level and then walks through its ending in stages joined
 * by flags. init loads the layout and wires the button to start, which opens a transition whose
 * callback runs behindTheCover. That step sets finished at once or from the interstitial's
 * callback, and update, polled every frame, sees the flag and does the teardown. Callbacks that
 * may outlive the screen reach it through a weak reference to the slot in alive, so they do
 * nothing once it is gone.
 */
#include "game/screens/NextMissionInfoLayer.h"

#include "engine/base/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/Widget.h"
#include "game/core/Define.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SoundManager.h"
#include "game/core/Util.h"
#include "game/core/models/WorldEntity.h"
#include "game/core/models/WorldModel.h"
#include "game/online/AdfuriManager.h"
#include "game/screens/DatabasePopup.h"
#include "game/widgets/TransitionPopup.h"

namespace {

constexpr const char* kControllerFile = "lumaform/next_mission_controller.csb";
constexpr const char* kCardFile = "lumaform/database_item_popup.csb";
constexpr int kLastLevelWithStartButton = 10;
constexpr int kLastLevelWithoutInterstitial = 20;
constexpr float kMusicFade = 0.48f;
constexpr float kCoverFadeIn = 0.5f;
constexpr float kCoverFadeOut = 0.1f;
constexpr float kButtonDropOutsideJapanese = 14.0f;

}  // namespace

NextMissionInfoLayer::~NextMissionInfoLayer() {
    // A callback that has already locked its weak reference keeps the slot alive, so the slot is
    // emptied as well and the check of *layer fails. The pointer is null when the base init
    // failed, because the slot is made after it.
    if (alive) *alive = nullptr;
}

bool NextMissionInfoLayer::init() {
    if (!engine::Layer::init()) return false;
    alive = std::make_shared<NextMissionInfoLayer*>(this);

    level = SaveDataManager::getInstance()->get("level", 1);
    world = WorldModel::getInstance()->getByLevel(level);

    SoundManager::getInstance()->playBGM(kMusic, true, false);

    Util::addSpriteFrame(Plist::UI);
    Util::addSpriteFrame(Plist::MISSION);
    Util::addSpriteFrame(Plist::MISSION_TEXT);

    setContentSize(engine::Size(Define::width, Define::height));
    Util::setFullScreenBg(this);

    const bool japanese = Util::getLang() == 0;
    engine::Node* controller = engine::LayoutLoader::createNode(kControllerFile);
    if (controller == nullptr) {
        // Without its button the screen could never be left: it is not shown at all.
        engine::log("NextMissionInfoLayer: cannot load %s", kControllerFile);
        return false;
    }
    controller->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    controller->setPosition(engine::Vec2(Define::width * 0.5f, Define::height * 0.5f));
    addChild(controller);
    // The cast gives null both for a missing child and for one that is not a button, so the check
    // below covers the two cases.
    nextButton = dynamic_cast<engine::ui::Button*>(controller->getChildByName("next"));
    if (nextButton == nullptr) {
        engine::log("NextMissionInfoLayer: %s has no button next", kControllerFile);
        return false;
    }
    // Level 10 still gets the start textures; from level 11 on the button keeps the look of the
    // layout file.
    if (level <= kLastLevelWithStartButton)
        Util::setButtonTextureInFrame(nextButton, Plist::UI, "start_btn.png", "start_btn_on.png", "start_btn.png");
    nextButton->addTouchEventListener([this](engine::Ref*, engine::ui::Widget::TouchEventType type) {
        if (type == engine::ui::Widget::TouchEventType::ENDED) start();
    });

    card = engine::LayoutLoader::createNode(kCardFile);
    // Unlike the controller, the card may be missing: the button still works, so the failure is
    // logged and init carries on with card left null.
    if (card == nullptr) {
        engine::log("NextMissionInfoLayer: cannot load %s", kCardFile);
    } else {
        card->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        card->setPosition(engine::Vec2(270.0f, 544.0f));
        addChild(card);
        if (engine::Node* body = card->getChildByName("background")) {
            body->setContentSize(japanese ? engine::Size(480.0f, 486.0f) : engine::Size(480.0f, 514.0f));
            // The body has just been resized, so its children are laid out again to fit the new
            // height before the texts and image go in.
            if (auto* widget = dynamic_cast<engine::ui::Widget*>(body)) widget->doLayout();
            if (world != nullptr) {
                DatabasePopup::setTitle(body, world->resource_detail);
                DatabasePopup::setImage(body, world->resource_detail_image);
            } else {
                engine::log("NextMissionInfoLayer: no world for level %d", level);
            }
        }
    }
    // The drop of 14 is half of the 28 by which the card body is taller outside Japanese (514
    // against 486). It is applied even when the card did not load.
    if (!japanese) nextButton->setPositionY(nextButton->getPositionY() - kButtonDropOutsideJapanese);

    Util::blockRaycast(this);
    // Without the scheduled update nobody would notice finished, and the screen would stay behind
    // its black cover.
    scheduleUpdate();
    return true;
}

void NextMissionInfoLayer::start() {
    if (started) return;  // the start sequence runs once
    started = true;
    SoundManager::getInstance()->fadeOut(kMusicFade);
    SoundManager::playOn();
    std::weak_ptr<NextMissionInfoLayer*> screen = alive;
    TransitionPopup::create(
        [screen] {
            if (std::shared_ptr<NextMissionInfoLayer*> layer = screen.lock(); layer && *layer)
                (*layer)->behindTheCover();
        },
        kCoverFadeIn, kCoverFadeOut);
}

void NextMissionInfoLayer::behindTheCover() {
    // The card stays hidden when the transition fades out again.
    addChild(engine::LayerColor::create(engine::Color4B(0, 0, 0, 255)), Define::ZORDER_FOREGROUND);
    // Level 20 finishes right away, while level 21 is the first to wait for the interstitial's
    // callback.
    if (level > kLastLevelWithoutInterstitial) {
        std::weak_ptr<NextMissionInfoLayer*> screen = alive;
        AdfuriManager::getInstance()->showMovieInterstitial([screen] {
            if (std::shared_ptr<NextMissionInfoLayer*> layer = screen.lock(); layer && *layer)
                (*layer)->finished = true;
        });
    } else {
        finished = true;
    }
}

void NextMissionInfoLayer::update(float dt) {
    engine::Layer::update(dt);
    // finished can be set from inside another object's callback, so the teardown waits for this
    // frame step. ended is set before the completion callback runs, which keeps a nested or later
    // update from running it twice.
    if (!finished || ended) return;
    ended = true;
    // The callback may hand the battle over and drop the last outside reference to this screen.
    retain();
    // The callback is copied to a local first, so it stays intact while it runs even if it
    // replaces or clears completionCallback.
    if (std::function<void()> callback = completionCallback) callback();
    Util::removeSpriteFrame(Plist::MISSION_TEXT);
    Util::removeSpriteFrame(Plist::UI);
    removeFromParentAndCleanup(true);
    // This balances the retain above and may destroy the layer, so no member may be touched after
    // it.
    release();
}
