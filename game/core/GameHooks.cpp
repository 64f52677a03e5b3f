/*
 * Each accessor owns one function-local static std::function and returns it by reference, so the
 * same call serves to install a hook by assignment and to fetch it for use. The static is built
 * empty the first time its accessor runs and then lives until the program ends. Invoking an empty
 * std::function throws std::bad_function_call, so a caller has to test the hook before calling it.
 */
#include "game/core/GameHooks.h"

std::function<void()>& GameHooks::requestNewUser() {
    // Later calls return this same object: assigning through the reference replaces the hook for
    // whoever asks next, while a copy taken earlier keeps the old target.
    static std::function<void()> hook;
    return hook;
}

std::function<std::vector<ArtifactEntity>()>& GameHooks::ownedArtifacts() {
    static std::function<std::vector<ArtifactEntity>()> hook;
    return hook;
}

std::function<void(const boost::multiprecision::cpp_int& gold)>& GameHooks::offerBackgroundGold() {
    static std::function<void(const boost::multiprecision::cpp_int& gold)> hook;
    return hook;
}

std::function<void()>& GameHooks::restartAtSplash() {
    static std::function<void()> hook;
    return hook;
}

std::function<engine::Node*()>& GameHooks::createEncyclopedia() {
    static std::function<engine::Node*()> hook;
    return hook;
}

std::function<bool(const boost::multiprecision::cpp_int& amount, bool purchased)>& GameHooks::creditDiamonds() {
    static std::function<bool(const boost::multiprecision::cpp_int& amount, bool purchased)> hook;
    return hook;
}

std::function<void()>& GameHooks::inspectDiamonds() {
    static std::function<void()> hook;
    return hook;
}

// The return type stands before the GameHooks:: qualifier, so CompletionMaker needs its class name
// here; inside the body class scope already applies.
std::function<engine::Node*(const GameHooks::CompletionMaker& makeCompletion)>& GameHooks::createNextMissionScreen() {
    static std::function<engine::Node*(const CompletionMaker& makeCompletion)> hook;
    return hook;
}

std::function<bool()>& GameHooks::isPurchasing() {
    static std::function<bool()> hook;
    return hook;
}

std::function<void(const std::string& product, std::function<void(bool credited)> done)>& GameHooks::purchase() {
    static std::function<void(const std::string& product, std::function<void(bool credited)> done)> hook;
    return hook;
}

std::function<void()>& GameHooks::openStorePage() {
    static std::function<void()> hook;
    return hook;
}

std::function<engine::Node*(int tutorialRow, const engine::Size& pageSize, std::function<void()> onClose)>&
GameHooks::createHelpPopup() {
    static std::function<engine::Node*(int tutorialRow, const engine::Size& pageSize, std::function<void()> onClose)>
        hook;
    return hook;
}

std::function<void(GameScene* scene)>& GameHooks::endGame() {
    static std::function<void(GameScene * scene)> hook;
    return hook;
}
