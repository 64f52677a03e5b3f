#pragma once

#include <ctime>
#include <string>

namespace engine {
class Node;
class ProgressTimer;
class Sprite;
namespace ui {
class Button;
}
}  // namespace engine
class NumberingUI;
class PlayerSkillUseEvent;
class PlayerSkillUsingEvent;
class PlayerSkillFinishedEvent;
class PlayerSkillDelayEvent;
class PlayerSkillReadiedEvent;

// The drawing side of the battle screen's head-up display. Hud keeps no state of its own: the game
// scene hands in nodes of "lumaform/hud_layer.csb" (and values from the battle), and every call
// redraws what it is given from them. Game thread only.
//
// The skill functions take the game scene's layer and find the nodes of skill k beneath it by name:
// the button "skillButton_" + (k - 1) with its children "disabled" (the grey cover of a skill not yet
// learned) and "meter" (the radial progress timer), and the flash node "skillButton_flash_" + (k - 1)
// with its child "timer" (the countdown label). Skills 1 and 7 act at the moment of use (the instant
// skills); skills 2 to 6 show their button flash and effect animation while their effect runs.
class Hud {
public:
    Hud() = delete;

    // ---- clock, stage label, level gauge, radar and world name ----

    // The wall-clock label (glyph set 0, spacing 15) at the placeholder's position, anchored at its
    // bottom-left corner, at depth ZORDER_FULLSCREEN + 100, already showing the time. The placeholder
    // leaves its parent; the caller adds the label to its own layer.
    [[nodiscard]] static NumberingUI* createClock(engine::Node* placeholder);
    // The local time as "HH:MM" (24-hour); a failed formatting leaves the label as it is.
    static void updateClock(NumberingUI* label);
    // "stage/last" with last = the level's stage count - 1 (the boss stage shows last/last). The
    // label's grandparent (the block framing the counter) is hidden at the last level there is.
    static void updateStageLabel(NumberingUI* label, int stage);
    // Lights segments "1" … "k + 1" of the gauge for k = (level - 1) mod 10 and flashes a segment
    // that was not lit before.
    static void setLevelGauge(engine::Node* gauge, int level);
    // Rebuilds the radar's markers: the next enemy group on the upper rim, then the living enemies,
    // then the living heroes. Nothing without a battle world.
    static void updateRadar(engine::Node* radar);
    // Shows the world-name picture: frames under "ui/mission2/" and "ui/mission3/" are the plain
    // "ui/mission/" pictures tinted cyan and red.
    static void setWorldName(engine::Sprite* sprite, const std::string& imageName);

    // ---- skill buttons ----

    // Puts skill k's button into the look its skill list entry, learned level and times left call
    // for (absent, not learned, ready, effect running, cooling down). `quick` shortens the opening
    // fades (used when the scene is shown).
    static void updateSkillButtonEnabledState(int skillId, engine::Node* scene, bool quick);
    // A one-shot flash named "flash" on skill k's flash node.
    static void skillButtonTapEffect(engine::Node* scene, int skillId);
    static void playerSkillUsed(const PlayerSkillUseEvent& event, engine::Node* scene);
    static void playerSkillUsing(const PlayerSkillUsingEvent& event, engine::Node* scene);
    // The same with skill k's "meter" and "timer" already at hand (the frame's caller keeps them);
    // nothing when either is missing.
    static void playerSkillUsing(const PlayerSkillUsingEvent& event, engine::ProgressTimer* meter, NumberingUI* timer);
    static void playerSkillFinished(const PlayerSkillFinishedEvent& event, engine::Node* scene);
    static void playerSkillDelaying(const PlayerSkillDelayEvent& event, engine::Node* scene);
    static void playerSkillReadied(const PlayerSkillReadiedEvent& event, engine::Node* scene);
    // The countdown text of a skill: "MM:SS", minutes capped at 99 from 6000 s on; negative counts
    // as 0.
    static std::string skillTimerText(int seconds);

    // ---- supply button ("ui_game_btn_supply" and its glow "eff_wait") ----

    // A drop arrived: the arrival effect, the button fading in and the glow blinking white.
    static void appearSupplyButton(engine::ui::Button* button, engine::Sprite* glow);
    // The drop is about to leave: the warning effect and the glow blinking red.
    static void alertSupplyButton(engine::ui::Button* button, engine::Sprite* glow);
    // The drop was taken: the button pops and fades away.
    static void pushSupplyButton(engine::ui::Button* button, engine::Sprite* glow);
    // The drop left untaken: the button fades away.
    static void finishSupplyButton(engine::ui::Button* button, engine::Sprite* glow);

    // ---- rewarded-video button ("ui_game_btn_video_reward" and the bonus label) ----

    // The tap on the video button: the already-watched dialog while the gold bonus runs, otherwise
    // the offer, whose yes plays the rewarded video (or, for a player exempt from videos, waits
    // 0.5 s) and then grants the four-hour bonus in a following frame.
    static void movieReward(engine::ui::Button* button, NumberingUI* label);
    // Shows or hides the button; while shown with its label visible, keeps the looping flash and
    // the time left on the label during the bonus and clears both once it is over. Nothing without
    // a battle world.
    static void updateMovieRewardButton(engine::ui::Button* button, NumberingUI* label, bool show);
    // The dialog saying the bonus runs, with a copy of the label's countdown kept in step.
    static void createAlreadyWatchedDialog(engine::ui::Button* button, NumberingUI* label);
    // The bonus's time left as "H:MM:SS" (hours without a leading zero).
    static std::string movieTimeText(const std::tm& left);
};
