#pragma once

// The supply kinds (the rows of Define::SUPPLY_MESSAGES and Define::SUPPLY_APPEARING_WEIGHT) and the
// weighted draw of the kind a taken supply drop gives.
class Supply {
public:
    // Kinds 0 to 6 start player skill kind + 1.
    static constexpr int KIND_LAST_SKILL = 6;
    static constexpr int KIND_GOLD = 7;
    static constexpr int KIND_VIDEO_GOLD = 8;
    static constexpr int KIND_DIAMOND = 9;
    static constexpr int KIND_VIDEO_DIAMOND = 10;
    static constexpr int KIND_RELIC = 11;
    static constexpr int KIND_COUNT = 12;

    // Draws a kind by weight from Util::random. A skill the player has not learned gives gold or
    // video gold instead (by their weights), and the relic gives diamonds before the first prestige.
    static int getAppearingSupply();
};
