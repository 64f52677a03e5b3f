#pragma once

#include <functional>
#include <string>
#include <vector>

#include <boost/multiprecision/cpp_int.hpp>

#include "engine/base/Types.h"
#include "game/core/models/ArtifactEntity.h"

class GameScene;
class WorldEntity;

namespace engine {
class Node;
}

// The calls a folder makes into one above it: each is a hook that the game's wiring
// (game/wiring/GameHooks.cpp) installs when the program starts. A hook nobody installed does
// nothing (or returns nothing). Each is reached through a function, so that installing one while
// the program starts does not depend on the order in which files are initialised.
struct GameHooks {
    // The launch's set-up of the save database asks the game server for a new user (online).
    static std::function<void()>& requestNewUser();
    // The owned artifacts, which change some of Define's constants (battle).
    static std::function<std::vector<ArtifactEntity>()>& ownedArtifacts();
    // The popup that offers the gold earned while the game was away (screens).
    static std::function<void(const boost::multiprecision::cpp_int& gold)>& offerBackgroundGold();
    // After a prestige the game starts over at the splash scene (scenes).
    static std::function<void()>& restartAtSplash();
    // The encyclopedia of the bottom bar (missions, heroes, enemies, with tabs), not yet placed;
    // nullptr when it cannot be built (screens).
    static std::function<engine::Node*()>& createEncyclopedia();
    // Diamonds from outside the battle (a store purchase, a compensation) go to the battle's gold
    // manager: bought ones when purchased is set, free ones otherwise; false when no battle is
    // there to take them (battle).
    static std::function<bool(const boost::multiprecision::cpp_int& amount, bool purchased)>& creditDiamonds();
    // Checks the saved diamond counts the way the gold manager does after it changes them (battle).
    static std::function<void()>& inspectDiamonds();
    // The screen that introduces the next world, not yet placed, or nullptr when it cannot be built.
    // It calls makeCompletion with the world it shows and keeps the function that returns, to run
    // when the player leaves it (screens).
    using CompletionMaker = std::function<std::function<void()>(const WorldEntity* shown)>;
    static std::function<engine::Node*(const CompletionMaker& makeCompletion)>& createNextMissionScreen();
    // The store (online): whether a purchase runs now, and a purchase of the product by name that
    // calls back with whether it was credited.
    static std::function<bool()>& isPurchasing();
    static std::function<void(const std::string& product, std::function<void(bool credited)> done)>& purchase();
    // Opens the game's page in the store (online).
    static std::function<void()>& openStorePage();
    // A popup of one help page, the tutorial record of the row, not yet placed, calling onClose when
    // it closes; nullptr when it cannot be built (screens).
    static std::function<engine::Node*(int tutorialRow, const engine::Size& pageSize, std::function<void()> onClose)>&
    createHelpPopup();
    // Ends the game the way the game scene's quit does (scenes).
    static std::function<void(GameScene* scene)>& endGame();
};
