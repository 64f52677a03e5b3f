#pragma once

#include <functional>

#include "game/widgets/FullScreenLayer.h"

// A black cover over everything that fades in, runs one function while the screen is dark, and
// fades out again. Until the function has run, touches are swallowed and the back key opens nothing.
class TransitionPopup : public FullScreenLayer {
public:
    // The black, transparent, touch-swallowing popup, already on top of the running scene's layer.
    // Both forms show the popup themselves: callers that need nothing more ignore the result.
    static TransitionPopup* create();
    // Fades in over fadeIn seconds, waits 0.05 s, runs the function (then lets touches and the back
    // key through again), fades out over fadeOut seconds and removes itself.
    static TransitionPopup* create(std::function<void()> function, float fadeIn, float fadeOut);

    [[nodiscard]] bool init() override;
    void onExit() override;

    bool hasRunFunction() const { return functionRun; }

private:
    bool functionRun = false;
};
