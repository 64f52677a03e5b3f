#pragma once

// Why the game is paused. While any pause is active the time points of TimeManager stand still.
enum PauseType : int {
    PAUSE_NEXT_WORLD = 0,  // the next-world fanfare, until its closing callback
    // 1 is not used by any caller.
    PAUSE_AD_MOVIE = 2,         // a rewarded video, until the advertisement closes
    PAUSE_TUTORIAL = 3,         // a tutorial popup while it is shown
    PAUSE_BACKGROUND_GOLD = 4,  // the welcome-back (offline gold) popup until its gold is collected
    PAUSE_PURCHASE = 5,         // a store purchase while touches are blocked
};
