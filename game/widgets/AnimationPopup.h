#pragma once

#include <functional>
#include <map>
#include <string>

#include "engine/scene/Layer.h"

namespace ss {
class Player;
}

// Plays one animation once over the battle, centred on the screen, and removes itself on the first
// update after the play has ended. A blocking popup swallows touches until the animation's user data
// 2 (or its end); user data 1 runs the callback. A named popup is the only one of its name.
//
// A caller may set its own play-end callback on getPlayer(): that replaces the popup's end handling,
// and the caller then removes the popup itself.
class AnimationPopup : public engine::Layer {
public:
    static constexpr int USER_DATA_CALLBACK = 1;
    static constexpr int USER_DATA_RELEASE_TOUCHES = 2;

    // "spritestudio/" + folder + "/" + dataName + ".ssbp". Shows itself: the result may be ignored.
    static AnimationPopup* create(const std::string& folder, const std::string& dataName, const std::string& animation,
                                  bool blocking);
    static AnimationPopup* createByPath(const std::string& ssbpPath, const std::string& animation, bool blocking);
    // Removes the popup of that name at once; nothing when no popup bears it.
    static void removeByName(const std::string& name);
    // The popup bearing the name, or null.
    static AnimationPopup* findByName(const std::string& name);

    ~AnimationPopup() override;
    [[nodiscard]] bool init() override;
    void setName(const std::string& name) override;
    void onExit() override;
    void update(float dt) override;

    // Called when the animation reaches user data 1.
    void setCallback(std::function<void()> function);

    // The player while it plays; null once the play has ended.
    ss::Player* getPlayer() const { return player; }

private:
    static AnimationPopup* build(ss::Player* player, bool blocking);
    void releaseTouches();

    ss::Player* player = nullptr;

    static std::map<std::string, AnimationPopup*> nameTable;

public:
    // Forgets every named popup (tests, between cases).
    static void resetStatics();
};
