#include <gtest/gtest.h>

#include "game/core/GameHooks.h"

namespace {

// Every program of the game gets the hooks of the lower folders installed when it starts: an
// uninstalled one would quietly do nothing (no new user, no prestige restart, no purchase).
TEST(GameHooks, AProgramOfTheGameStartsWithEveryHookInstalled) {
    const struct {
        const char* name;
        bool installed;
    } hooks[] = {
        {"requestNewUser", static_cast<bool>(GameHooks::requestNewUser())},
        {"ownedArtifacts", static_cast<bool>(GameHooks::ownedArtifacts())},
        {"offerBackgroundGold", static_cast<bool>(GameHooks::offerBackgroundGold())},
        {"restartAtSplash", static_cast<bool>(GameHooks::restartAtSplash())},
        {"createEncyclopedia", static_cast<bool>(GameHooks::createEncyclopedia())},
        {"creditDiamonds", static_cast<bool>(GameHooks::creditDiamonds())},
        {"inspectDiamonds", static_cast<bool>(GameHooks::inspectDiamonds())},
        {"createNextMissionScreen", static_cast<bool>(GameHooks::createNextMissionScreen())},
        {"isPurchasing", static_cast<bool>(GameHooks::isPurchasing())},
        {"purchase", static_cast<bool>(GameHooks::purchase())},
        {"openStorePage", static_cast<bool>(GameHooks::openStorePage())},
        {"createHelpPopup", static_cast<bool>(GameHooks::createHelpPopup())},
        {"endGame", static_cast<bool>(GameHooks::endGame())},
    };
    for (const auto& hook : hooks) EXPECT_TRUE(hook.installed) << hook.name;
}

}  // namespace
