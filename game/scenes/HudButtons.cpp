// The interactive side of the head-up display: the seven skill buttons, the supply-drop button and
// the rewarded-video button.
#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/anim/Player.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "game/battle/GoldManager.h"
#include "game/battle/PlayerSkill.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/SoundManager.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/core/events/PlayerSkillEvents.h"
#include "game/online/AdfuriManager.h"
#include "game/scenes/Hud.h"
#include "game/widgets/AnimationPopup.h"
#include "game/widgets/CustomDialog.h"
#include "game/widgets/NumberingUI.h"

namespace {

using TouchType = engine::ui::Widget::TouchEventType;

// Shared with the supply glow, which goes back to it after the red warning tint.
const engine::Color3B kWhite(255, 255, 255);
const engine::Color3B kCoolingDown(192, 192, 192);
const engine::Color3B kNotLearned(124, 124, 124);
const engine::Color3B kCountdown(255, 132, 0);
// 102 of 255 is 40 % opacity, so the grey cover of an unlearned skill stays see-through.
constexpr std::uint8_t kNotLearnedOpacity = 102;
constexpr float kCountdownScale = 1.1f;
// Besides being shown, this text marks the cooldown's opening: playerSkillDelaying leaves the
// label alone while it reads exactly this. skillTimerText(0) gives the same text, so a countdown
// that reaches zero also stays there until the button is redrawn.
constexpr const char* kZeroTime = "00:00";
// The name by which a flash is found again for removal. Skill flashes hang under their flash nodes
// and the bonus flash under the video button, so the shared name does not clash.
constexpr const char* kFlash = "flash";

// The supply effects play over the battle, just below the head-up display, at the screen centre.
constexpr int kSupplyEffectDepth = Define::ZORDER_HUD - 1;
const engine::Vec2 kScreenCentre(Define::width / 2, Define::height / 2);
// Variants are numbered from 0, so the suffix runs from 0 to 6.
constexpr std::uint32_t kSupplyVariants = 7;

// Picks the entry for the current language. The lookup is checked: a language index outside the
// table throws std::out_of_range instead of reading past its end.
template <std::size_t N>
std::string text(const std::array<const char*, N>& table) {
    return table.at(static_cast<std::size_t>(Util::getLang()));
}

// Decides who starts the flash and the effect animation: playerSkillUsed for these skills,
// updateSkillButtonEnabledState for the others. Both places must use this same test, or an effect
// would play twice or not at all.
bool isInstantSkill(int skillId) {
    return skillId == PlayerSkillManager::SKILL_AREA_ATTACK || skillId == PlayerSkillManager::SKILL_HEAL_NPCS;
}

// The nodes of one skill button under the game scene's layer.
struct SkillNodes {
    // Borrowed pointers, looked up anew for each call and not retained, so the struct must not
    // outlive the call that filled it.
    engine::ui::Button* button = nullptr;
    engine::Node* cover = nullptr;  // "disabled"
    engine::ProgressTimer* meter = nullptr;
    engine::Node* flash = nullptr;  // "skillButton_flash_" + (k - 1)
    // Found beneath the flash node, not beneath the button.
    NumberingUI* timer = nullptr;
};

// False, with a log line, when the scene lacks one of the nodes (or k is no skill button).
bool findSkillNodes(engine::Node* scene, int skillId, SkillNodes& nodes) {
    // On false the struct may be partly filled, so callers return without touching it.
    if (scene == nullptr || skillId < 1 || skillId > 7) {
        engine::log("Hud: no skill button %d to draw", skillId);
        return false;
    }
    // Skill ids start at 1 and node names at 0: skill 7 is drawn on "skillButton_6".
    const std::string index = std::to_string(skillId - 1);
    // A node of the wrong type becomes null in the cast and is then reported like a missing one.
    nodes.button = dynamic_cast<engine::ui::Button*>(Util::findChildByName(scene, "skillButton_" + index));
    nodes.flash = Util::findChildByName(scene, "skillButton_flash_" + index);
    if (nodes.button != nullptr) {
        nodes.cover = nodes.button->getChildByName("disabled");
        nodes.meter = dynamic_cast<engine::ProgressTimer*>(nodes.button->getChildByName("meter"));
    }
    if (nodes.flash != nullptr) nodes.timer = dynamic_cast<NumberingUI*>(nodes.flash->getChildByName("timer"));
    if (nodes.button == nullptr || nodes.cover == nullptr || nodes.meter == nullptr || nodes.flash == nullptr ||
        nodes.timer == nullptr) {
        engine::log("Hud: the nodes of skill button %d are incomplete", skillId);
        return false;
    }
    return true;
}

// The skill's effect animation from its start, as the one popup of its name.
void restartEffectAnimation(const PlayerSkillEntity& skill) {
    // The old popup goes first, so using a skill again restarts its animation instead of stacking
    // a second one. If the new popup cannot be created, none is left.
    AnimationPopup::removeByName(skill.effect_anime_name);
    AnimationPopup* popup = AnimationPopup::createByPath(skill.resource, skill.effect_anime_name, true);
    if (popup == nullptr) return;
    popup->setLocalZOrder(Define::ZORDER_SKILL_EFFECT);
    // Both removeByName calls in this file rely on this name to find the popup.
    popup->setName(skill.effect_anime_name);
}

// A reference of our own to a node, for callbacks that may run after the scene let go of it (the
// advertisement's reward can arrive after the game scene went).
template <typename T>
std::shared_ptr<T> hold(T* node) {
    // A null node gives an empty pointer, so callbacks can keep testing against nullptr. Otherwise
    // one retain is matched by one release, made when the last copy of the shared pointer goes.
    if (node == nullptr) return {};
    node->retain();
    return std::shared_ptr<T>(node, [](T* held) { held->release(); });
}

// One supply effect over the battle; r picks one of its seven variants.
void playSupplyEffect(const std::string& file, const std::string& animationPrefix) {
    // The locked pointer is kept to the end of the function, so the world cannot go away before
    // the effect is added to it.
    std::shared_ptr<World> world = World::getInstance().lock();
    if (!world) {
        engine::log("Hud: no battle world for the supply effect %s", file.c_str());
        return;
    }
    // With the file "effect_supply_start_0", the prefix "start_0" and a draw of 10, the variant is
    // 10 % 7 = 3 and the animation is "effect_supply_start_0/start_03".
    const std::string variant = std::to_string(engine::randomDevice() % kSupplyVariants);
    ss::Player* effect = Util::createSSPlayer("effect_supply", file, file + "/" + animationPrefix + variant, 1, false);
    if (effect == nullptr) return;
    effect->setPosition(kScreenCentre);
    world->addNode(effect, kSupplyEffectDepth);
}

// The order matters: the time point is stored before the button is redrawn, because the redraw
// asks GoldManager whether the bonus runs, and the label is made visible first, because
// updateMovieRewardButton skips a hidden one. The dialog can open before the label has its text,
// since its countdown keeps copying it. The save is confirmed last, after the new time point is in
// it.
void rewardStep(engine::ui::Button* button, NumberingUI* label) {
    Hud::createAlreadyWatchedDialog(button, label);
    TimeManager::getInstance()->setTimePoint(TIME_POINT_VIDEO_GOLD, Util::now());
    if (label != nullptr) label->setVisible(true);
    Hud::updateMovieRewardButton(button, label, true);
    SaveDataManager::getInstance()->confirmSQLite();
}

// Queues the reward step on the running scene's game layer, so that it runs on the game thread in
// a following frame whenever the advertisement's reward arrives.
void grant(const std::shared_ptr<engine::ui::Button>& button, const std::shared_ptr<NumberingUI>& label) {
    // The layer running now is used, not the one the button came from, because the player may have
    // changed scenes during the video. Without a layer the reward is dropped.
    engine::Node* layer = Util::getRunningSceneLayer();
    if (layer == nullptr) {
        engine::log("Hud: no running scene, the video bonus is not granted");
        return;
    }
    // The lambda's copies keep the button and label alive until the step has run.
    layer->runAction(engine::CallFunc::create([button, label] { rewardStep(button.get(), label.get()); }));
}

}  // namespace

// The clamp comes first because a negative count would yield characters below '0'. 125 s gives 2
// minutes and 5 seconds, "02:05".
std::string Hud::skillTimerText(int seconds) {
    if (seconds < 0) seconds = 0;
    // 6000 s would be 100 minutes, which the two digits cannot hold.
    const int minutes = seconds < 6000 ? seconds / 60 : 99;
    // The seconds are not capped along with the minutes: 5999 s reads "99:59", and 6065 s reads
    // "99:05".
    const int rest = seconds % 60;
    // Written digit by digit: the running skills' timers ask for it every frame.
    return {static_cast<char>('0' + minutes / 10), static_cast<char>('0' + minutes % 10), ':',
            static_cast<char>('0' + rest / 10), static_cast<char>('0' + rest % 10)};
}

std::string Hud::movieTimeText(const std::tm& left) {
    std::array<char, 32> buffer{};
    // 3 hours, 5 minutes and 9 seconds become "3:05:09". snprintf never writes past the buffer and
    // always ends the text.
    std::snprintf(buffer.data(), buffer.size(), "%d:%02d:%02d", left.tm_hour, left.tm_min, left.tm_sec);
    return buffer.data();
}

// ---- skill buttons ----

void Hud::updateSkillButtonEnabledState(int skillId, engine::Node* scene, bool quick) {
    // Redraws the button from the skill's current data rather than from its previous look, so each
    // branch must set whatever another branch may have changed. The checks run from absent through
    // not learned to the two times left, and the first that settles the look returns.
    SkillNodes nodes;
    if (!findSkillNodes(scene, skillId, nodes)) return;

    std::shared_ptr<PlayerSkill> skill = PlayerSkillManager::getInstance()->getPlayerSkill(skillId);
    if (!skill) {
        // The skill is not in the manager's list, so the cover is hidden too. That sets this look
        // apart from the unlearned one, where the cover stays.
        nodes.meter->setVisible(false);
        nodes.cover->setVisible(false);
        nodes.button->setOpacity(0);
        return;
    }
    nodes.meter->setVisible(true);
    // A level of 0 or less counts as not learned.
    if (SaveDataManager::getInstance()->getWithId(SaveKeys::PLAYER_SKILL_LEVEL_, 0, skillId) <= 0) {
        nodes.cover->setVisible(true);
        nodes.cover->setColor(kNotLearned);
        nodes.cover->setOpacity(kNotLearnedOpacity);
        // Made transparent instead of hidden: the cover is a child of the button, and hiding the
        // parent would hide it as well.
        nodes.button->setOpacity(0);
        return;
    }

    // Undoes the zero opacity that the two branches above leave behind.
    nodes.button->setOpacity(255);
    const std::int64_t cooldownLeft = skill->getDelayTimeLeft();
    const std::int64_t effectLeft = skill->getTimeLeft();
    const PlayerSkillEntity& entity = skill->getEntity();
    // Lasting skills lose their flash and effect here and get new ones at the end if the effect
    // still runs, so repeated calls do not pile them up. Instant skills are left out so that a
    // redraw does not cut off an animation playerSkillUsed started.
    if (!isInstantSkill(skillId)) {
        AnimationPopup::removeByName(entity.effect_anime_name);
        nodes.flash->removeChildByName(kFlash);
    }
    nodes.cover->setVisible(false);

    NumberingUI* timer = nodes.timer;
    if (cooldownLeft <= 0) {
        // Ready.
        nodes.button->setColor(kWhite);
        nodes.meter->setReverseDirection(false);
        nodes.meter->setPercentage(0);
        timer->setNumber(kZeroTime);
        // A fade still running from an earlier state would otherwise work against the new one.
        timer->stopAllActions();
        timer->runAction(engine::Sequence::create(engine::FadeOut::create(0.5f), engine::Hide::create()));
        // With effect time still left the code goes on to the running look below, which replaces
        // the colour, meter and text just set.
        if (effectLeft <= 0) return;
    } else if (effectLeft <= 0) {
        // Cooling down: "00:00" fades away, then the countdown takes over.
        if (isInstantSkill(skillId)) timer->setOpacity(0);
        nodes.button->setColor(kCoolingDown);
        nodes.meter->setReverseDirection(true);
        // Starts full; playerSkillDelaying then drains it as the cooldown runs down.
        nodes.meter->setPercentage(100);
        timer->setNumber(kZeroTime);
        timer->setVisible(true);
        timer->stopAllActions();
        // Clearing the text after 2.5 s (0.21 s when quick) is what lets playerSkillDelaying start
        // writing the countdown. The zero-length steps then undo the larger scale and orange
        // colour of the running look while the label is still transparent, and it fades in over
        // 0.5 s.
        timer->runAction(engine::Sequence::create(
            engine::FadeOut::create(quick ? 0.01f : 0.5f), engine::DelayTime::create(quick ? 0.2f : 2.0f),
            engine::CallFunc::create([timer] { timer->setNumber(""); }), engine::ScaleTo::create(0.0f, 1.0f),
            engine::TintTo::create(0.0f, kWhite), engine::FadeTo::create(0.5f, 255)));
        return;
    }

    // The effect runs.
    nodes.button->setColor(kWhite);
    // The meter starts empty and the label blank; playerSkillUsing fills both as the effect runs.
    nodes.meter->setReverseDirection(false);
    nodes.meter->setPercentage(0);
    timer->setColor(kCountdown);
    timer->setScale(kCountdownScale);
    timer->setVisible(true);
    timer->setOpacity(0);
    timer->setNumber("");
    // playerSkillUsed plays an instant skill's flash and effect itself, so starting them here
    // would double them.
    if (isInstantSkill(skillId)) return;
    timer->stopAllActions();
    timer->runAction(
        engine::Sequence::create(engine::DelayTime::create(quick ? 0.2f : 1.0f), engine::FadeTo::create(2.0f, 255)));
    // The old flash was removed further up, so the flash node holds one at a time.
    skillButtonTapEffect(scene, skillId);
    restartEffectAnimation(entity);
}

void Hud::skillButtonTapEffect(engine::Node* scene, int skillId) {
    // Returns quietly on bad input, unlike findSkillNodes, which logs it.
    if (scene == nullptr || skillId < 1 || skillId > 7) return;
    const std::string index = std::to_string(skillId - 1);
    engine::Node* flashNode = Util::findChildByName(scene, "skillButton_flash_" + index);
    if (flashNode == nullptr) {
        engine::log("Hud: no flash node for skill button %d", skillId);
        return;
    }
    // Skill 3 plays "btn_skill_2/eff_0" from "effect_ui_btn_skill_2".
    ss::Player* flash =
        Util::createSSPlayer("effect_ui", "effect_ui_btn_skill_" + index, "btn_skill_" + index + "/eff_0", 1, false);
    if (flash == nullptr) return;
    flash->setPosition(0, 0);
    // The name lets a later redraw, or playerSkillReadied for an instant skill, remove the flash.
    flash->setName(kFlash);
    flashNode->addChild(flash);
}

void Hud::playerSkillUsed(const PlayerSkillUseEvent& event, engine::Node* scene) {
    const int skillId = event.entity->skill_id;
    // For a lasting skill this redraw also starts the flash and effect, provided its times left
    // show the effect running. The event's entity must not be null, since it is read without a
    // check.
    updateSkillButtonEnabledState(skillId, scene, false);
    if (isInstantSkill(skillId)) {
        skillButtonTapEffect(scene, skillId);
        restartEffectAnimation(*event.entity);
    }
    // Reached even when the button's nodes are missing, so the skill is still heard.
    SoundManager::getInstance()->playSE(event.entity->se_skill, false);
}

void Hud::playerSkillUsing(const PlayerSkillUsingEvent& event, engine::Node* scene) {
    SkillNodes nodes;
    // Searches the scene by name on every call, which the overload taking the nodes directly
    // avoids.
    if (!findSkillNodes(scene, event.entity->skill_id, nodes)) return;
    playerSkillUsing(event, nodes.meter, nodes.timer);
}

void Hud::playerSkillUsing(const PlayerSkillUsingEvent& event, engine::ProgressTimer* meter, NumberingUI* timer) {
    if (meter == nullptr || timer == nullptr) return;
    // The time left is in seconds and the total in milliseconds, hence the factor 1000. With 3 s
    // left of 12000 ms the meter stands at 100 - 25 = 75, so it fills as the effect runs out. A
    // total of zero or less leaves the meter as it is and avoids the division.
    meter->setReverseDirection(false);
    if (event.totalTime > 0)
        meter->setPercentage(
            100.0f - (static_cast<float>(event.timeLeft) * 1000.0f / static_cast<float>(event.totalTime)) * 100.0f);
    timer->setNumber(skillTimerText(event.timeLeft));
}

void Hud::playerSkillFinished(const PlayerSkillFinishedEvent& event, engine::Node* scene) {
    // The event only triggers the redraw; the skill's own times left decide between cooling down
    // and ready.
    updateSkillButtonEnabledState(event.entity->skill_id, scene, false);
}

void Hud::playerSkillDelaying(const PlayerSkillDelayEvent& event, engine::Node* scene) {
    SkillNodes nodes;
    if (!findSkillNodes(scene, event.entity->skill_id, nodes)) return;
    std::shared_ptr<PlayerSkill> skill = PlayerSkillManager::getInstance()->getPlayerSkill(event.entity->skill_id);
    // A skill no longer in the list counts as having no effect time, so the whole delay is taken
    // as cooldown.
    const std::int64_t effectTime = skill ? skill->getEffectTime() : 0;
    // The delay counts from the start of the effect: the cooldown proper is what follows the effect.
    const std::int64_t cooldown = static_cast<std::int64_t>(event.totalTime) - effectTime;
    // Runs opposite to the effect's meter: with a total of 30000 ms and an effect of 10000 ms the
    // cooldown is 20000 ms, and 5 s left puts it at 25. A cooldown of zero or less leaves the
    // percentage unchanged.
    nodes.meter->setReverseDirection(true);
    if (cooldown > 0)
        nodes.meter->setPercentage(static_cast<float>(event.timeLeft) * 1000.0f / static_cast<float>(cooldown) *
                                   100.0f);
    // "00:00" stays until the cooldown's opening fade has cleared it.
    if (nodes.timer->getNumber() != kZeroTime) nodes.timer->setNumber(skillTimerText(event.timeLeft));
}

void Hud::playerSkillReadied(const PlayerSkillReadiedEvent& event, engine::Node* scene) {
    const int skillId = event.entity->skill_id;
    // The redraw keeps an instant skill's flash, so it has to be removed separately below.
    updateSkillButtonEnabledState(skillId, scene, false);
    if (!isInstantSkill(skillId)) return;
    // Needed again because the redraw returns without a result when the scene or id is unusable.
    if (scene == nullptr || skillId < 1 || skillId > 7) return;
    if (engine::Node* flashNode = Util::findChildByName(scene, "skillButton_flash_" + std::to_string(skillId - 1)))
        flashNode->removeChildByName(kFlash);
}

// ---- supply button ----

void Hud::appearSupplyButton(engine::ui::Button* button, engine::Sprite* glow) {
    playSupplyEffect("effect_supply_start_0", "start_0");
    if (button != nullptr) {
        // Stops a leftover fade from pushSupplyButton or finishSupplyButton, which would end by
        // hiding the button again.
        button->stopAllActions();
        button->setOpacity(0);
        // Show undoes the Hide that ends both leaving animations, and the scale step undoes the
        // 1.5 that pushSupplyButton leaves. Both happen while the button is still transparent.
        button->runAction(engine::Sequence::create(engine::DelayTime::create(0.6f), engine::Show::create(),
                                                   engine::ScaleTo::create(0.0f, 1.0f),
                                                   engine::FadeTo::create(0.06f, 255)));
    }
    if (glow != nullptr) {
        glow->stopAllActions();
        glow->setOpacity(0);
        // Clears the red that alertSupplyButton may have left from the previous drop.
        glow->setColor(kWhite);
        glow->runAction(
            engine::Sequence::create(engine::DelayTime::create(0.6f), engine::FadeTo::create(0.2f, 255),
                                     engine::RepeatForever::create(engine::Sequence::create(
                                         engine::FadeTo::create(1.0f, 0), engine::FadeTo::create(1.0f, 128)))));
    }
}

void Hud::alertSupplyButton(engine::ui::Button* button, engine::Sprite* glow) {
    playSupplyEffect("effect_supply_finish_0", "finish_0");
    if (glow != nullptr) {
        // The blink below repeats without end, so any earlier action on the glow must stop first.
        // One blink takes 0.25 s up and 0.25 s down.
        glow->stopAllActions();
        glow->setColor(engine::Color3B(244, 0, 0));
        glow->setOpacity(0);
        glow->runAction(engine::RepeatForever::create(
            engine::Sequence::create(engine::FadeTo::create(0.25f, 128), engine::FadeTo::create(0.25f, 0))));
    }
    if (button != nullptr) button->stopAllActions();
}

void Hud::pushSupplyButton(engine::ui::Button* button, engine::Sprite* glow) {
    if (glow != nullptr) {
        glow->stopAllActions();
        // Starts the fade from full strength, wherever in its blink the glow was caught.
        glow->setOpacity(255);
        glow->runAction(engine::Sequence::create(engine::FadeOut::create(0.5f), engine::CallFunc::create([button] {
                                                     if (button != nullptr) button->setVisible(false);
                                                 })));
    }
    if (button != nullptr) {
        button->stopAllActions();
        // Fade and scaling run side by side and end together: 0.06 s shrinking to 0.9 and 0.44 s
        // growing to 1.5 make the same 0.5 s as the fade.
        button->runAction(engine::Spawn::create(
            engine::Sequence::create(engine::FadeOut::create(0.5f), engine::Hide::create()),
            engine::Sequence::create(engine::ScaleTo::create(0.06f, 0.9f), engine::ScaleTo::create(0.44f, 1.5f))));
    }
}

void Hud::finishSupplyButton(engine::ui::Button* button, engine::Sprite* glow) {
    // Ends the endless red blink started by alertSupplyButton.
    if (glow != nullptr) glow->stopAllActions();
    if (button != nullptr) {
        button->stopAllActions();
        // The button is hidden after the fade because zero opacity alone would leave it a visible
        // node.
        button->runAction(engine::Sequence::create(engine::FadeOut::create(0.2f), engine::Hide::create()));
    }
}

// ---- rewarded-video button ----

void Hud::movieReward(engine::ui::Button* button, NumberingUI* label) {
    // Checked first so that a running bonus cannot be started over by another video.
    if (GoldManager::isTimeOfWatchingMovieEffect()) {
        createAlreadyWatchedDialog(button, label);
        return;
    }
    CustomDialog* dialog = CustomDialog::createMedalUp(text(Define::SELECT_WATCH_MOVIE));
    if (dialog == nullptr) {
        engine::log("Hud: the video offer cannot be shown");
        return;
    }
    // The handler can finish long after this call returns, so it captures counted references
    // instead of the raw pointers.
    std::shared_ptr<engine::ui::Button> heldButton = hold(button);
    std::shared_ptr<NumberingUI> heldLabel = hold(label);
    dialog->setYesEvent([dialog, heldButton, heldLabel](engine::Ref*, TouchType type) {
        // The listener also hears the other phases of a touch; acting only on its end makes one
        // tap count once.
        if (type != TouchType::ENDED) return;
        SoundManager::playOn();
        dialog->remove();
        SaveDataManager* save = SaveDataManager::getInstance();
        // An exempt player who is banned still goes through the video.
        if (save->isExemptedFromVideo() && !save->getBanned()) {
            // With no button there is no node to run the delay on, so the bonus is granted at
            // once.
            if (heldButton == nullptr) {
                grant(heldButton, heldLabel);
                return;
            }
            heldButton->runAction(engine::Sequence::create(
                engine::DelayTime::create(0.5f),
                engine::CallFunc::create([heldButton, heldLabel] { grant(heldButton, heldLabel); })));
        } else {
            // The callback owns its copies, so both nodes last as long as the callback is kept.
            AdfuriManager::getInstance()->playAdMovie([heldButton, heldLabel] { grant(heldButton, heldLabel); });
        }
    });
    dialog->setNoEvent(dialog->playOffAndRemove());
}

void Hud::createAlreadyWatchedDialog(engine::ui::Button* /*button*/, NumberingUI* label) {
    CustomDialog* dialog = CustomDialog::createMedalUp(text(Define::ALREADY_WATCH_MOVIE));
    if (dialog == nullptr) {
        engine::log("Hud: the video bonus dialog cannot be shown");
        return;
    }
    // "100" stands only until the first copy of the label's text, and stays if there is no label.
    NumberingUI* countdown = NumberingUI::create("100", NUMBER_IMG_UI_HALF_WINDOW_HEADER_TEXT, 14);
    if (countdown != nullptr) {
        countdown->setColor(engine::Color3B(255, 165, 0));
        countdown->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        countdown->setScale(1.0f);
        countdown->setPosition(270, 424);
        countdown->setName("countdown");
        dialog->addChild(countdown);
        // The countdown owns the action that captures it, so its raw pointer is enough there. The
        // label belongs to another node tree and needs a reference.
        std::shared_ptr<NumberingUI> source = hold(label);
        // The copy comes before the delay, so the text is right from the first step. After that it
        // trails the label by 0.16 s at most, little for a display that counts whole seconds.
        countdown->runAction(
            engine::RepeatForever::create(engine::Sequence::create(engine::CallFunc::create([countdown, source] {
                                                                       if (source != nullptr)
                                                                           countdown->setNumber(source->getNumber());
                                                                   }),
                                                                   engine::DelayTime::create(0.16f))));
    }
    dialog->setOkEvent(dialog->playOnAndRemove());
}

void Hud::updateMovieRewardButton(engine::ui::Button* button, NumberingUI* label, bool show) {
    if (button == nullptr || !World::getInstance().lock()) return;
    // Applied before the label is looked at, so the button shows or hides even without one.
    button->setVisible(show);
    // A hidden label means there is nothing to keep up: the branch that ends the bonus hides it,
    // and rewardStep shows it again.
    if (!show || label == nullptr || !label->isVisible()) return;

    if (GoldManager::isTimeOfWatchingMovieEffect()) {
        // Makes repeated calls harmless: a flash is added only when none is there, and a failed
        // creation is tried again next time.
        if (button->getChildByName(kFlash) == nullptr) {
            ss::Player* flash =
                Util::createSSPlayer("effect_ui", "effect_ui_btn_medal_0", "btn_medal_0/eff_0", 1, false);
            if (flash != nullptr) {
                const engine::Size size = button->getContentSize();
                // Child positions count from the button's bottom-left corner, so half its size is
                // the centre.
                flash->setPosition(size.width / 2, size.height / 2);
                flash->setName(kFlash);
                // After its opening the flash loops for as long as the bonus runs.
                flash->setPlayEndCallback([](ss::Player* ended) { ended->play("btn_medal_0/loop", 0, 0); });
                button->addChild(flash);
            }
        }
        label->setNumber(movieTimeText(GoldManager::getTimeForFinishingMovieEffect()));
    } else {
        // Hiding the label also makes later calls return early, so this cleanup runs once per
        // bonus.
        button->removeChildByName(kFlash);
        label->setVisible(false);
    }
}
