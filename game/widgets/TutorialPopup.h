#pragma once

#include "game/widgets/FullScreenLayer.h"

// The numbers of the one-time popups. Every number up to 31 is a help page (page n is tutorial text
// n + 1); 32 is the beginner offer; every number above 32 is the review request.
enum TutorialType : int {
    TUTORIAL_OPENING = 0,          // help page 1, on the first entry of the game scene
    TUTORIAL_PLAYER_LEVEL = 1,     // help page 2: the gold reaches the price of player level 1
    TUTORIAL_PLAYER_SKILL = 2,     // help page 3: the gold reaches the price of the first skill
    TUTORIAL_HERO = 3,             // help page 4: the gold reaches the price of the first hero
    TUTORIAL_PASSIVE_SKILL = 4,    // help page 5: a hero's passive skill is unlocked
    TUTORIAL_BOSS = 5,             // help page 6: a boss stage starts
    TUTORIAL_AFTER_BOSS = 6,       // help page 7: a boss is beaten
    TUTORIAL_PRESTIGE_ROW = 7,     // help page 8: the player menu's prestige row
    TUTORIAL_REVIVE = 8,           // help page 9: a hero can be revived
    TUTORIAL_VIDEO_BONUS = 9,      // help page 10: the video bonus
    TUTORIAL_PLAYER_SKILLS = 10,   // help page 11: a new player skill
    TUTORIAL_AFTER_PRESTIGE = 11,  // help page 12: the first entry after a prestige
    TUTORIAL_LAST_HELP = 31,
    TUTORIAL_BEGINNER = 32,         // the beginner offer (a store pack offered once)
    TUTORIAL_RATING = 33,           // the review request before a prestige
    TUTORIAL_RATING_PRESTIGE = 34,  // the review request after a prestige
};

// One of the game's one-time popups: a help page, the beginner offer or the review request. Game
// code asks for one with push(); it waits in the battle world's deferred UI-action queue, which the
// game scene runs one entry per frame while nothing full-screen is open and nothing pauses, so the
// popups never stack. A popup that was closed is never shown again: its save key "tutorial_" +
// number holds 1.
//
// The popup is a transparent full-screen layer that swallows every touch. 0.6 s after it appears it
// pauses the game clock (pause reason 3) and shows its dialog or help page; closing it by any way
// lifts the pause, marks the type as shown and removes the popup. A dialog that goes takes the
// popup with it.
class CustomDialog;

class TutorialPopup : public FullScreenLayer {
public:
    // Queues the popup in the battle world's deferred queue unless its type was shown before.
    // Without a battle world the request is dropped.
    static void push(int type);
    // Builds and shows the popup now; null when there is nothing to show (the beginner pack is
    // unknown or bought already, the player has rated the game already). Shows itself: the result
    // may be ignored.
    static TutorialPopup* create(int type);
    // The bare popup, put over the battle (or the running scene's layer).
    [[nodiscard]] static TutorialPopup* create() { return engine::createAndInit<TutorialPopup>(); }

    [[nodiscard]] bool init() override;

private:
    void showContent(int type);
    // Every way out ends here, once: the pause lifted, the type marked shown, the popup removed.
    void closeAndMarkShown(int type);
    // The dialog's going (by any way) closes the popup.
    void closeWithDialog(CustomDialog* dialog, int type);
    // The dialog's "no": the "off" click and the dialog goes (and with it the popup).
    static void setDeclineButton(CustomDialog* dialog);

    bool closed = false;
};
