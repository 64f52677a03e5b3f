#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/multiprecision/cpp_int.hpp>

class World;
namespace engine {
class Node;
}

// The spending of the runner's scripted player. It buys and uses what a player would buy and use in
// the menus and the head-up display, through the very operations those call: the player menu's level
// and skill purchases (paid with GoldManager::useGold once the shown gold covers the price, then
// Player::appendLevel or the saved skill level and PlayerManager::updatePlayerSkills), the skill
// buttons (PlayerSkillManager::useSkill), the shop's cooldown reset (GoldManager::useDiamond, then
// PlayerSkillManager::resetAllSkillCoolTime) and the hero menu's hire and level buttons (paid the same
// way, then NpcManager::spawnNextNpc or Npc::appendLevel).
//
// The runner also has it take the boss on again after an escape, as the boss button does, and leave
// the next-mission screen of a new world through its start button, and close the one-time tutorial
// popups through their buttons.
//
// Each purchase round buys the cheapest affordable offer, then the next cheapest, until nothing on
// offer is affordable.
class ScriptedPlayer {
public:
    using BigInt = boost::multiprecision::cpp_int;

    // What the script did so far.
    struct Counters {
        int playerLevels = 0;    // levels bought
        int skillLevels = 0;     // skill levels bought (learning a skill included)
        int skillUses = 0;       // skills started
        int cooldownResets = 0;  // cooldown resets bought with diamonds
        int heroesHired = 0;
        int heroLevels = 0;
        int bossChallenges = 0;   // boss fights taken on again after an escape
        int missionsStarted = 0;  // next-mission screens left through their start button
        int tutorialsClosed = 0;  // one-time popups closed through their buttons
        BigInt goldSpent = 0;
        BigInt diamondsSpent = 0;
    };

    // One thing the menus offer for gold.
    struct Offer {
        std::string what;  // "player level 12", "skill 3 level 2", ...
        BigInt price;
        std::function<void()> buy;  // called once the price is paid
    };

    // Acts on the battle world it is given (and does nothing once that world is gone).
    explicit ScriptedPlayer(std::weak_ptr<World> world);

    // One purchase round. Answers the number of purchases made.
    int spend();
    // Starts every learned skill that is ready, while an enemy is alive. Answers how many started.
    int useReadySkills();
    // Buys the shop's cooldown reset with diamonds when a learned skill is cooling down (its effect
    // over) and the diamonds cover the price. Answers whether it bought it.
    bool resetCooldownsWithDiamonds();

    // After the boss was escaped (the countdown ran out), the head-up display's boss button takes the
    // boss on again (World::revengeBossStage). Answers whether it did.
    bool challengeBossAgain();

    // When the next-mission screen is up in the battle layer and no transition covers it, taps its
    // start button through the engine's touch input, as a finger does. Answers whether it tapped.
    bool leaveNextMissionScreen(engine::Node* battleLayer, int touchId);
    // When a tutorial popup is up in the battle layer with its content open, taps its way out
    // through the engine's touch input: the help page's close button, or the no button of the
    // beginner offer and the review request. Answers whether it tapped.
    bool closeTutorial(engine::Node* battleLayer, int touchId);

    // Everything on offer for gold now, in a fixed order (player level, skills 1-7, heroes).
    std::vector<Offer> offers();
    const Counters& getCounters() const { return counters; }

private:
    // The hero menu's offers: hiring the next hero and one more level for each hired hero.
    void addHeroOffers(World& world, std::vector<Offer>& list);
    // The menus' payment: the shown gold must cover a non-negative price.
    bool payGold(World& world, const BigInt& price);

    std::weak_ptr<World> world;
    Counters counters;
};
