#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// `kvlma screenshot SCREEN --out FILE`: plays the game headless with the scripted player from a
// prepared save up to the named screen, lets it come to rest and writes the offscreen view's frame as
// a PNG. `kvlma screenshot --list` names the screens. The run is on the manual clock with a fixed
// seed, so the same build shows the same picture.
struct ScreenshotOptions {
    std::string screen;
    std::string out;
    bool list = false;
    bool help = false;
    bool verbose = false;
    std::uint32_t seed = 1;
};

struct ScreenshotOptionsResult {
    ScreenshotOptions options;
    std::string error;
    bool ok() const { return error.empty(); }
};

ScreenshotOptionsResult parseScreenshotOptions(const std::vector<std::string>& args);
std::string screenshotUsage();

// The screens by name, each with a line on what it is, in the order --list prints them.
struct ScreenshotScreen {
    std::string name;
    std::string description;
};
std::vector<ScreenshotScreen> screenshotScreens();

// Shows the screen and writes it; the exit code (progress and failures on `err`).
int takeScreenshot(const ScreenshotOptions& options, std::ostream& err);
