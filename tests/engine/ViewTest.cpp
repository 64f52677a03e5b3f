// The offscreen view: it draws the running scene only when asked (or every frame once told to),
// keeps the last picture and saves it as PNG.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/base/Image.h"
#include "engine/loop/Director.h"
#include "engine/loop/View.h"
#include "engine/scene/Layer.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using Pixel = std::array<int, 4>;

Pixel at(const engine::Image& image, int x, int y) {
    const std::uint8_t* p = image.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// A view on the Director and a scene whose lower half is a red colour layer.
struct ViewScene {
    engine::View* view = engine::View::create("kvlma");
    engine::LayerColor* lower = nullptr;
    ViewScene() {
        engine::Director::getInstance()->setView(view);
        engine::Layer* layer = kvlma::test::runSceneWithLayer();
        lower = engine::LayerColor::create(engine::Color4B(255, 0, 0, 255), 540, 480);
        layer->addChild(lower);
    }
};

TEST(ViewTest, DrawsTheRunningSceneOnlyWhenAsked) {
    ViewScene s;
    kvlma::test::stepFrames(3);
    EXPECT_EQ(s.view->getDrawnFrames(), 0u) << "a headless frame draws nothing";
    EXPECT_FALSE(s.view->hasFrame());
    EXPECT_EQ(s.view->getLastFrame().width, 0);

    const engine::Image& frame = s.view->drawFrame();
    ASSERT_EQ(frame.width, 540);
    ASSERT_EQ(frame.height, 960);
    // Design y grows upwards: the lower half of the design area is the picture's bottom rows.
    EXPECT_EQ(at(frame, 10, 900), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(at(frame, 10, 10), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(&s.view->getLastFrame(), &frame);
    kvlma::test::stepFrames(2);
    EXPECT_EQ(s.view->getDrawnFrames(), 1u);
}

TEST(ViewTest, DrawingEveryFrameShowsEachFramesOutcome) {
    ViewScene s;
    s.view->setDrawEveryFrame(true);
    kvlma::test::stepFrames(1);
    EXPECT_EQ(s.view->getDrawnFrames(), 1u);
    EXPECT_EQ(at(s.view->getLastFrame(), 10, 900), (Pixel{255, 0, 0, 255}));

    // A change made during the next frame is in that frame's picture.
    s.lower->setColor(engine::Color3B(0, 0, 255));
    kvlma::test::stepFrames(1);
    EXPECT_EQ(s.view->getDrawnFrames(), 2u);
    EXPECT_EQ(at(s.view->getLastFrame(), 10, 900), (Pixel{0, 0, 255, 255}));

    // A stopped loop draws nothing either.
    engine::Director::getInstance()->stopMainLoop();
    kvlma::test::stepFrames(2);
    EXPECT_EQ(s.view->getDrawnFrames(), 2u);
}

TEST(ViewTest, SavesTheLastFrameAsPng) {
    kvlma::test::TempDir temp;
    ViewScene s;
    // Nothing drawn yet: saving draws the frame first.
    const std::string path = (temp / "frame.png").string();
    std::string error;
    ASSERT_TRUE(s.view->saveFrame(path, &error)) << error;
    EXPECT_EQ(s.view->getDrawnFrames(), 1u);
    engine::Image read;
    ASSERT_TRUE(engine::Image::loadPng(path, read, &error)) << error;
    EXPECT_EQ(read.width, 540);
    EXPECT_EQ(read.height, 960);
    EXPECT_EQ(read.rgba, s.view->getLastFrame().rgba);

    // A folder that does not exist is a failure with its reason, not a silent success.
    EXPECT_FALSE(s.view->saveFrame((temp / "missing" / "frame.png").string(), &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
