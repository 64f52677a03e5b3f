// The desktop window on a real X display (a virtual one under xvfb-run): its title, the mouse as
// one touch at the design point under it, the back keys, closing as the end, the show-all picture,
// and `kvlma play --window` as a whole.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameRunner.h"
#include "app/RunOptions.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"
#include "engine/loop/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"
#include "engine/window/WindowView.h"
#include "game/scenes/SavedataLoadScene.h"

namespace {

using engine::window::WindowView;

constexpr float kFrame = 1.0f / 30.0f;

bool noDisplay() { return std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr; }

bool inCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

// No display at all: a skip, except in CI, which installs Xvfb and must run these tests. (A fatal
// failure, so that the test's body does not run without its window.)
#define SKIP_WITHOUT_DISPLAY()                                                                     \
    do {                                                                                           \
        if (!noDisplay()) break;                                                                   \
        if (inCi()) GTEST_FAIL() << "CI runs the window tests under xvfb-run";                     \
        GTEST_SKIP() << "no display to open a window on (DISPLAY is not set); run under xvfb-run"; \
    } while (false)

std::string run(const std::string& command, int* status) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) output += buffer.data();
    *status = pclose(pipe);
    return output;
}

class WindowViewTest : public testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_DISPLAY();
        std::string error;
        view = WindowView::create("kvlma", &error);
        if (view == nullptr) GTEST_SKIP() << "no X display to open a window on (" << error << "); run under xvfb-run";
        engine::Director::getInstance()->setView(view);
        auto* scene = engine::Scene::create();
        layer = engine::LayerColor::create(engine::Color4B(255, 0, 0, 255), 540, 960);
        scene->addChild(layer);
        engine::Director::getInstance()->runWithScene(scene);
        engine::Director::getInstance()->stepFrame(kFrame);
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // what the window system said on opening
    }

    void push(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION) {
            event.motion.windowID = view->windowId();
            event.motion.x = x;
            event.motion.y = y;
        } else {
            event.button.windowID = view->windowId();
            event.button.button = button;
            event.button.x = x;
            event.button.y = y;
        }
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    void pushKey(Uint32 type, SDL_Keycode key) {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = view->windowId();
        event.key.keysym.sym = key;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    WindowView* view = nullptr;
    engine::LayerColor* layer = nullptr;
};

TEST_F(WindowViewTest, OpensTitledKvlmaAtTheDesignSize) {
    // The design size, or less of the same aspect on a small screen (the test's virtual screen
    // holds the whole of it).
    EXPECT_LE(view->windowHeight(), 960);
    EXPECT_NEAR(view->windowWidth() * 960.0 / 540.0, view->windowHeight(), 2.0);
    if (std::getenv("KVLMA_WINDOW_SCREEN_FITS") != nullptr) {
        EXPECT_EQ(view->windowWidth(), 540);
    }
    // The window system itself knows the window by its title.
    int status = -1;
    const std::string tree = run("xwininfo -root -tree 2>&1", &status);
    if (status != 0) GTEST_SKIP() << "xwininfo cannot list the windows: " << tree;
    EXPECT_NE(tree.find("\"kvlma\""), std::string::npos) << tree;
}

TEST_F(WindowViewTest, TheLeftButtonIsOneTouchAtTheDesignPointUnderThePointer) {
    struct Seen {
        std::string phase;
        engine::Vec2 at;
    };
    std::vector<Seen> seen;
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](engine::Touch* touch, engine::Event*) {
        seen.push_back({"began", touch->getLocation()});
        return true;
    };
    listener->onTouchMoved = [&](engine::Touch* touch, engine::Event*) {
        seen.push_back({"moved", touch->getLocation()});
    };
    listener->onTouchEnded = [&](engine::Touch* touch, engine::Event*) {
        seen.push_back({"ended", touch->getLocation()});
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    push(SDL_MOUSEMOTION, 5, 5);                            // no button held: no touch
    push(SDL_MOUSEBUTTONDOWN, 100, 100, SDL_BUTTON_RIGHT);  // not the left button
    push(SDL_MOUSEBUTTONDOWN, 0, 0);                        // the top-left pixel
    push(SDL_MOUSEMOTION, 269, 479);
    push(SDL_MOUSEBUTTONUP, 539, 959);  // the bottom-right pixel
    view->pollEvents();

    ASSERT_EQ(seen.size(), 3u);
    const std::array<std::string, 3> phases{"began", "moved", "ended"};
    // Pixel centres, design y upwards.
    const std::array<engine::Vec2, 3> points{engine::Vec2(0.5f, 959.5f), engine::Vec2(269.5f, 480.5f),
                                             engine::Vec2(539.5f, 0.5f)};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].phase, phases[i]);
        EXPECT_FLOAT_EQ(seen[i].at.x, points[i].x) << seen[i].phase;
        EXPECT_FLOAT_EQ(seen[i].at.y, points[i].y) << seen[i].phase;
    }
    EXPECT_FALSE(view->isClosed());
}

TEST_F(WindowViewTest, EscapeAndBackspaceAreTheBackKey) {
    std::vector<engine::KeyCode> released;
    auto* listener = engine::EventListenerKeyboard::create();
    listener->onKeyReleased = [&](engine::KeyCode code, engine::Event*) { released.push_back(code); };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    for (SDL_Keycode key : {SDLK_ESCAPE, SDLK_BACKSPACE, SDLK_a}) {
        pushKey(SDL_KEYDOWN, key);
        pushKey(SDL_KEYUP, key);
    }
    view->pollEvents();
    EXPECT_EQ(released, (std::vector<engine::KeyCode>{engine::KeyCode::Back, engine::KeyCode::Back}));
}

TEST_F(WindowViewTest, ClosingTheWindowEndsTheApplication) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = view->windowId();
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    EXPECT_FALSE(engine::Director::getInstance()->isEndRequested());
    view->pollEvents();
    EXPECT_TRUE(view->isClosed());
    EXPECT_TRUE(engine::Director::getInstance()->isEndRequested());
}

TEST_F(WindowViewTest, AWiderWindowShowsTheWholeDesignBetweenBars) {
    SDL_Window* window = SDL_GetWindowFromID(view->windowId());
    ASSERT_NE(window, nullptr);
    SDL_SetWindowSize(window, 1080, 960);
    SDL_PumpEvents();
    if (view->windowWidth() != 1080) GTEST_SKIP() << "the window system kept the window at " << view->windowWidth();
    engine::Director::getInstance()->stepFrame(kFrame);  // draws and shows the frame
    const engine::Image& shown = view->getShownFrame();
    ASSERT_EQ(shown.width, 1080);
    ASSERT_EQ(shown.height, 960);
    auto red = [&](int x, int y) { return shown.pixel(x, y)[0]; };
    EXPECT_EQ(red(10, 480), 0) << "left bar";
    EXPECT_EQ(red(1070, 480), 0) << "right bar";
    EXPECT_EQ(red(540, 480), 255) << "the design area, centred";
    EXPECT_EQ(red(280, 10), 255);
    EXPECT_EQ(red(800, 950), 255);
    // A click on the left bar lies left of the design area; one in the middle is its centre.
    EXPECT_LT(view->toDesignPoint(100, 480).x, 0.0f);
    EXPECT_FLOAT_EQ(view->toDesignPoint(539, 479).x, 269.5f);
    EXPECT_EQ(view->getFrameSize().width, 1080.0f);
}

// The runner's window mode: a person's game in real time until the window closes (here: a game
// time of two seconds), without the scripted player.
TEST(WindowRunTest, PlayWindowRunsTheGameInAWindow) {
    SKIP_WITHOUT_DISPLAY();
    int status = -1;
    const std::string output = run(std::string(KVLMA_EXECUTABLE) + " play --window --seconds 2 --seed 3 2>&1", &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("in a window"), std::string::npos) << output;
    EXPECT_NE(output.find("SavedataLoadScene"), std::string::npos) << output;
    EXPECT_EQ(output.find("taps "), std::string::npos) << "no scripted player: " << output;
}

}  // namespace

// The whole game in a window: a click on the restore-or-start screen's button starts the game, as
// a tap would on the phone, and closing the window ends the run.
TEST(WindowRunTest, AClickReachesTheGameAndClosingTheWindowEndsTheRun) {
    SKIP_WITHOUT_DISPLAY();
    unsetenv("KVLMA_GAME_SERVER");  // the runner serves the game itself
    unsetenv("KVLMA_ASSET_SERVER");
    const RunOptionsResult parsed = parseRunOptions(RunMode::Play, {"--window", "--seconds", "30", "--seed", "3"});
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    GameRunner runner(parsed.options);
    std::string error;
    ASSERT_TRUE(runner.start(error)) << error;
    WindowView* view = runner.getWindow();
    ASSERT_NE(view, nullptr);
    if (view->windowWidth() != 540) GTEST_SKIP() << "the screen is too small for the window at the design size";

    // The start button, once it shows.
    engine::ui::Widget* start = nullptr;
    for (int i = 0; i < 90 && start == nullptr; ++i) {
        runner.stepFrame();
        auto* scene =
            dynamic_cast<SavedataLoadScene*>(engine::Director::getInstance()->getRunningScene()->getChildren()[1]);
        if (scene != nullptr && scene->getTapToStartButton() != nullptr && scene->getTapToStartButton()->isVisible())
            start = scene->getTapToStartButton();
    }
    ASSERT_NE(start, nullptr) << runner.sceneName();
    for (int i = 0; i < 30; ++i) runner.stepFrame();  // it fades in
    ASSERT_EQ(runner.sceneName(), "SavedataLoadScene");

    // At the design size a window pixel is a design unit, y from the top.
    const engine::Size size = start->getContentSize();
    const engine::Vec2 centre = start->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
    const int x = static_cast<int>(centre.x);
    const int y = 959 - static_cast<int>(centre.y);
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event event{};
        event.type = type;
        event.button.windowID = view->windowId();
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = x;
        event.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    for (int i = 0; i < 150 && runner.sceneName() == "SavedataLoadScene"; ++i) runner.stepFrame();
    EXPECT_EQ(runner.sceneName(), "SplashScene") << "the click on the start button did not start the game";

    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = view->windowId();
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    std::ostringstream out;
    EXPECT_EQ(runner.run(out), 0);
    EXPECT_TRUE(runner.isEnded());
    EXPECT_NE(out.str().find("the window was closed after"), std::string::npos) << out.str();
    EXPECT_LT(runner.getFrame(), 30 * 30) << "the run went on after the window closed";
}
