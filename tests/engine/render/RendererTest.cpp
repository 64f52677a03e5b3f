/*
 * Draws small scenes with the software renderer and compares single pixels of the finished frame
 * with colours worked out by hand. A case builds its nodes through a kit that writes tiny PNG
 * files and loads them through the texture cache; the fixture then draws the scene and reads the
 * frame back at listed points. Scene coordinates count y from the bottom while image rows count
 * from the top, so the fixture flips y when it reads a frame. Tests that check something other
 * than fixed pixels, such as decoding, animation players, labels and scaling to a window, set up
 * their own scenes or images but end in the same kind of pixel comparison.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/anim/Player.h"
#include "engine/anim/ResourceManager.h"
#include "engine/base/Image.h"
#include "engine/loop/Director.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/Texture2D.h"
#include "engine/scene/TextureCache.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollView.h"
#include "tests/support/TempDir.h"

namespace {

using engine::Color3B;
using engine::Color4B;
using engine::Image;
using engine::Rect;
using engine::Size;
using engine::Vec2;

// The channels are ints, not bytes, so that the difference of two colours can go negative instead
// of wrapping round.
struct Rgb {
    int r, g, b;
};
// K doubles as the empty background: a probe that wants K checks that nothing was drawn there.
constexpr Rgb R{255, 0, 0}, G{0, 255, 0}, B{0, 0, 255}, W{255, 255, 255}, Y{255, 255, 0}, C{0, 255, 255},
    M{255, 0, 255}, K{0, 0, 0}, Grey{128, 128, 128};

// Each channel is cut down to 8 bits, so the values passed in must lie in 0..255.
Color4B rgba(Rgb c, int a = 255) {
    return Color4B(static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g), static_cast<std::uint8_t>(c.b),
                   static_cast<std::uint8_t>(a));
}

// The values below are worked out by hand from these, not from the renderer's own arithmetic.
// A straight-alpha colour c of alpha a over an opaque d.
Rgb over(Rgb c, int a, Rgb d) {
    // The added 0.5 makes the cast round to nearest. Red at alpha 128 over blue gives (128, 0,
    // 127), and Grey at 128 over black gives 128 * 128 / 255 = 64.25, so 64.
    auto mix = [a](int s, int t) { return static_cast<int>(s * a / 255.0 + t * (255 - a) / 255.0 + 0.5); };
    return {mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b)};
}
// Multiplies channel by channel, with 255 standing for one: Grey times (255, 128, 0) is (128, 64,
// 0).
Rgb times(Rgb c, Rgb f) {
    return {static_cast<int>(c.r * f.r / 255.0 + 0.5), static_cast<int>(c.g * f.g / 255.0 + 0.5),
            static_cast<int>(c.b * f.b / 255.0 + 0.5)};
}
// t is the share of b: red to green at 0.25 gives (191, 64, 0).
Rgb lerp(Rgb a, Rgb b, double t) {
    return {static_cast<int>(a.r * (1 - t) + b.r * t + 0.5), static_cast<int>(a.g * (1 - t) + b.g * t + 0.5),
            static_cast<int>(a.b * (1 - t) + b.b * t + 0.5)};
}

// What a case builds its scene with: tiny textures written as PNG files and loaded as the game
// loads them.
class SceneKit {
public:
    // The kit keeps a plain pointer to the scene and does not own it, so the scene must outlive
    // the kit.
    SceneKit(engine::Scene* scene, std::filesystem::path folder) : scene(scene), folder_(std::move(folder)) {}

    // Straight RGBA texels, rows from the top.
    engine::Texture2D* texture(const std::string& name, int width, int height, const std::vector<Color4B>& texels) {
        // The loop below runs over the texels, not over the image, so there must be no more than
        // width * height of them or it writes past the buffer.
        Image image;
        image.resize(width, height);
        for (std::size_t i = 0; i < texels.size(); ++i) {
            std::uint8_t* p = image.rgba.data() + i * 4;
            p[0] = texels[i].r, p[1] = texels[i].g, p[2] = texels[i].b, p[3] = texels[i].a;
        }
        // The name becomes the file name, so within one folder a second picture of the same name
        // overwrites the first. Cases that share a folder reuse a name only for the same picture.
        const std::string path = (folder_ / (name + ".png")).string();
        // A failed save is recorded but does not stop the test; the load still runs on that path.
        EXPECT_TRUE(image.savePng(path));
        return engine::Director::getInstance()->getTextureCache()->addImage(path);
    }
    // 4 x 2: R G B W over Y C M Grey.
    engine::Texture2D* quad() {
        return texture("quad", 4, 2, {rgba(R), rgba(G), rgba(B), rgba(W), rgba(Y), rgba(C), rgba(M), rgba(Grey)});
    }
    // Makes exactly width * height equal texels, which is the count that texture() expects.
    engine::Texture2D* solid(const std::string& name, int width, int height, Color4B colour) {
        return texture(name, width, height, std::vector<Color4B>(static_cast<std::size_t>(width * height), colour));
    }
    // A sprite with its lower-left corner at `corner`.
    engine::Sprite* sprite(engine::Texture2D* tex, Vec2 corner, engine::Node* parent = nullptr) {
        return place(engine::Sprite::createWithTexture(tex), corner, parent);
    }
    // The anchor goes to the lower-left corner so that `corner` names the first pixel covered;
    // with an anchor at the centre the sprite would be shifted by half its size. With a parent the
    // corner counts from the parent's own corner, without one from the scene's.
    engine::Sprite* place(engine::Sprite* s, Vec2 corner, engine::Node* parent = nullptr) {
        s->setAnchorPoint(Vec2(0, 0));
        s->setPosition(corner);
        (parent ? parent : scene)->addChild(s);
        // Returned so that a case can chain one more setter, such as a scale or an opacity, onto
        // the call.
        return s;
    }
    // The colour's alpha is the layer's opacity, so rgba(G, 128) makes a half-transparent layer.
    engine::LayerColor* layer(Color4B colour, float width, float height, Vec2 corner = {}) {
        auto* l = engine::LayerColor::create(colour, width, height);
        l->setPosition(corner);
        scene->addChild(l);
        return l;
    }

    // Public because some cases add nodes of their own that the helpers do not cover.
    engine::Scene* scene;

private:
    std::filesystem::path folder_;
};

// One expected pixel: column x and row y counted from the bottom, as the scene graph counts.
struct Probe {
    // Must lie inside the drawn frame: the coordinates are used to read the pixel without a range
    // check here.
    int x, y;
    Rgb colour;
};

// `build` fills a fresh scene, `probes` are read from the frame drawn of it, and `name` goes into
// the message of a failed probe, as several cases share one test.
struct SceneCase {
    const char* name;
    std::function<void(SceneKit&)> build;
    std::vector<Probe> probes;
};

// Takes its folder for the PNG and animation files from the base class, and adds the drawing and
// the pixel checks.
class RendererTest : public kvlma::test::TempDirTest {
protected:
    // Width and height of the frame for the cases; probe coordinates therefore run from 0 to 15.
    static constexpr int kSize = 16;

    // Turns a row counted from the bottom into one counted from the top: in a frame 16 high, yUp 0
    // is row 15. The alpha byte is dropped.
    static Rgb at(const Image& frame, int x, int yUp) {
        const std::uint8_t* p = frame.pixel(x, frame.height - 1 - yUp);
        return {p[0], p[1], p[2]};
    }
    // Every probe within one unit per channel (the 8-bit steps round once more than the hand sums).
    static void expectProbes(const Image& frame, const std::vector<Probe>& probes, const std::string& scene) {
        for (const Probe& probe : probes) {
            // The channels are compared one at a time, and a miss does not end the loop, so one
            // run reports all the wrong pixels of a scene.
            const Rgb got = at(frame, probe.x, probe.y);
            EXPECT_TRUE(std::abs(got.r - probe.colour.r) <= 1 && std::abs(got.g - probe.colour.g) <= 1 &&
                        std::abs(got.b - probe.colour.b) <= 1)
                << scene << " at (" << probe.x << ", " << probe.y << "): got " << got.r << "," << got.g << "," << got.b
                << " want " << probe.colour.r << "," << probe.colour.g << "," << probe.colour.b;
        }
    }
    // Each case gets its own scene, but they are drawn one after the other by the same renderer.
    // Pixels left over from the case before would show up at the probes that want black.
    void runCases(const std::vector<SceneCase>& cases) {
        for (const SceneCase& c : cases) {
            auto* scene = engine::Scene::create();
            SceneKit kit(scene, tempPath());
            c.build(kit);
            expectProbes(renderer_.draw(scene, kSize, kSize), c.probes, c.name);
        }
    }

    // Shared by the draws of one test; see runCases for what that demands of it.
    engine::render::Renderer renderer_;
};

TEST_F(RendererTest, SpritesDrawTheirFramesAtTheirTransforms) {
    runCases({
        {"texel for pixel at a position",
         [](SceneKit& k) { k.sprite(k.quad(), Vec2(3, 5)); },
         {{3, 6, R},
          {4, 6, G},
          {5, 6, B},
          {6, 6, W},
          {3, 5, Y},
          {6, 5, Grey},
          {2, 5, K},
          {7, 6, K},
          {3, 7, K},
          {3, 4, K}}},
        {"rotated a quarter clockwise about its centre",
         [](SceneKit& k) {
             // Built without the kit's helper, which would move the anchor to the corner and so
             // change the point the sprite turns about.
             auto* s = engine::Sprite::createWithTexture(k.quad());
             s->setPosition(Vec2(8, 8));  // anchor at the centre: covers x 7..9, y 6..10
             s->setRotation(90);
             k.scene->addChild(s);
         },
         // The top row (R G B W) becomes the right column from the top down.
         {{8, 9, R},
          {8, 8, G},
          {8, 7, B},
          {8, 6, W},
          {7, 9, Y},
          {7, 6, Grey},
          {6, 8, K},
          {9, 8, K},
          {8, 10, K},
          {8, 5, K}}},
        {"scaled twice: bilinear between texel centres",
         [](SceneKit& k) { k.sprite(k.quad(), Vec2(0, 0))->setScale(2); },
         // Pixel centre 1.5 lies a quarter past the first texel centre, 2.5 three quarters.
         {{0, 3, R},
          {1, 3, lerp(R, G, 0.25)},
          {2, 3, lerp(R, G, 0.75)},
          {7, 3, W},
          {8, 3, K},
          {0, 2, lerp(R, Y, 0.25)},
          {0, 0, Y}}},
        {"a stored-rotated frame reads its column and nothing beside it",
         [](SceneKit& k) {
             // The picture R G B (3 x 1), stored turned a quarter clockwise: a column, R on top;
             // the white column beside it belongs to another frame.
             auto* tex = k.texture("rotated", 2, 3, {rgba(R), rgba(W), rgba(G), rgba(W), rgba(B), rgba(W)});
             // The rect gives the size of the upright picture, 3 x 1, although in the texture the
             // frame takes up a column 1 wide and 3 high; the `true` marks it as stored turned.
             auto* frame = engine::SpriteFrame::create(tex, Rect(0, 0, 3, 1), true, Vec2(0, 0), Size(3, 1));
             // Doubling the height stretches the picture across the stored column's width. The two
             // pixel rows then sample at a quarter and three quarters of a texel, where bilinear
             // filtering that ignored the frame's edge would mix in a quarter of the white
             // neighbour.
             k.place(engine::Sprite::createWithSpriteFrame(frame), Vec2(2, 2))->setScale(1.0f, 2.0f);
         },
         {{2, 2, R}, {3, 2, G}, {4, 2, B}, {2, 3, R}, {4, 3, B}, {5, 2, K}, {2, 4, K}, {1, 2, K}}},
        {"a trimmed frame sits at its offset inside the untrimmed box",
         [](SceneKit& k) {
             // The 2 x 2 right half of the quad, trimmed out of a 6 x 4 picture, its centre one to the
             // right of and one below the picture's centre: its lower-left corner at (3, 0) in the box.
             auto* frame = engine::SpriteFrame::create(k.quad(), Rect(2, 0, 2, 2), false, Vec2(1, -1), Size(6, 4));
             // The position places the 6 x 4 box, so the visible 2 x 2 part starts at (4 + 3, 4 +
             // 0) = (7, 4).
             auto* s = k.place(engine::Sprite::createWithSpriteFrame(frame), Vec2(4, 4));
             // The content size is that of the untrimmed picture, so trimming a frame moves
             // neither the anchor nor the layout.
             EXPECT_EQ(s->getContentSize(), Size(6, 4));
         },
         {{7, 5, B}, {8, 5, W}, {7, 4, M}, {8, 4, Grey}, {6, 4, K}, {9, 4, K}, {7, 6, K}, {7, 3, K}}},
    });
}

TEST_F(RendererTest, OpacityTintAndBlendingMixAsWorkedOut) {
    runCases({
        {"half opacity over black",
         [](SceneKit& k) { k.sprite(k.quad(), Vec2(0, 0))->setOpacity(128); },
         {{0, 1, over(R, 128, K)}, {3, 1, over(W, 128, K)}, {3, 0, over(Grey, 128, K)}}},
        {"a tint multiplies the texels",
         [](SceneKit& k) { k.sprite(k.quad(), Vec2(0, 0))->setColor(Color3B(255, 128, 0)); },
         {{3, 1, Rgb{255, 128, 0}},
          {3, 0, times(Grey, {255, 128, 0})},
          {1, 1, times(G, {255, 128, 0})},
          {2, 1, K},
          {0, 0, Rgb{255, 128, 0}}}},
        {"a colour layer under a half-transparent sprite",
         [](SceneKit& k) {
             // Fills the whole 16 x 16 frame, so the pixels around the sprite are expected blue,
             // not black.
             k.layer(rgba(B), 16, 16);
             // Here the transparency comes from the texels, whereas the first case takes it from
             // the node's opacity. Both must follow the same sum.
             k.sprite(k.solid("half-red", 2, 2, rgba(R, 128)), Vec2(1, 1));
         },
         {{1, 1, over(R, 128, B)}, {2, 2, over(R, 128, B)}, {0, 0, B}, {3, 3, B}}},
        {"a half-opaque layer, and its opacity cascading to a child",
         [](SceneKit& k) {
             auto* l = k.layer(rgba(G, 128), 4, 4, Vec2(2, 2));
             // Without this the white child would be drawn opaque. With it the child takes on the
             // layer's 128, and its pixel at (3, 3) mixes with the green already there: (128, 192,
             // 128).
             l->setCascadeOpacityEnabled(true);
             k.sprite(k.solid("white", 2, 2, rgba(W)), Vec2(1, 1), l);  // at (3, 3) in the frame
         },
         {{2, 2, over(G, 128, K)}, {5, 5, over(G, 128, K)}, {6, 6, K}, {3, 3, over(W, 128, over(G, 128, K))}}},
        {"additive blending adds to what lies below and saturates",
         [](SceneKit& k) {
             // The sums are plain additions: 100 + 100, 50 + 100 and 0 + 100 give (200, 150, 100)
             // under the dim sprite, and the white one stops at 255 instead of wrapping.
             k.layer(rgba({100, 50, 0}), 16, 16);
             k.sprite(k.solid("dim", 2, 1, rgba({100, 100, 100})), Vec2(0, 0))->setAdditiveBlending(true);
             k.sprite(k.solid("bright", 1, 1, rgba(W)), Vec2(4, 0))->setAdditiveBlending(true);
         },
         {{0, 0, Rgb{200, 150, 100}}, {1, 0, Rgb{200, 150, 100}}, {4, 0, W}, {2, 0, Rgb{100, 50, 0}}}},
    });
}

TEST_F(RendererTest, DrawOrderFollowsLocalZAndSkipsInvisibleSubtrees) {
    runCases({
        {"a later sibling covers an earlier one; a negative child lies under its parent",
         [](SceneKit& k) {
             // Covers (0, 0) to (3, 3). Its two children have opposite places in the order, one
             // drawn after it and one before.
             auto* red = k.sprite(k.solid("red", 4, 4, rgba(R)), Vec2(0, 0));
             k.sprite(k.solid("green", 2, 2, rgba(G)), Vec2(2, 2), red);                     // over red's corner
             k.sprite(k.solid("blue", 2, 2, rgba(B)), Vec2(0, 0), red)->setLocalZOrder(-1);  // hidden by red
             // This pixel and the layer below are added in the reverse of their drawing order, and
             // the z values are set after the nodes were added. The result is right only if the
             // order follows the current z, not the order of adding.
             k.sprite(k.solid("white", 1, 1, rgba(W)), Vec2(8, 8))->setLocalZOrder(-5);
             k.layer(rgba(Y), 2, 2, Vec2(7, 7))->setLocalZOrder(-9);  // under the white pixel
         },
         {{3, 3, G}, {0, 0, R}, {1, 1, R}, {8, 8, W}, {7, 7, Y}}},
        {"an invisible node hides its children",
         [](SceneKit& k) {
             auto* red = k.sprite(k.solid("red", 4, 4, rgba(R)), Vec2(0, 0));
             // Lies outside its parent's area, so nothing could cover it: it stays black only when
             // the hidden parent's whole subtree is skipped.
             k.sprite(k.solid("green", 2, 2, rgba(G)), Vec2(6, 6), red);
             red->setVisible(false);
         },
         {{0, 0, K}, {6, 6, K}, {7, 7, K}}},
    });
}

TEST_F(RendererTest, ProgressTimersUncoverTheirShare) {
    // Puts an 8 x 8 white picture at the frame's corner, so its centre is the point (4, 4) and a
    // quarter is a 4 x 4 block. The cases capture this lambda by reference, which holds because
    // runCases calls them before it returns.
    auto timer = [](SceneKit& k, engine::ProgressTimer::Type type, float percent) {
        auto* t = engine::ProgressTimer::create(engine::Sprite::createWithTexture(k.solid("white8", 8, 8, rgba(W))));
        t->setType(type);
        t->setPercentage(percent);
        t->setAnchorPoint(Vec2(0, 0));
        k.scene->addChild(t);
        return t;
    };
    runCases({
        {"radial at 25 %: the quarter right of twelve o'clock",
         [&](SceneKit& k) { timer(k, engine::ProgressTimer::Type::Radial, 25); },
         {{4, 4, W}, {7, 7, W}, {4, 7, W}, {7, 4, W}, {3, 4, K}, {4, 3, K}, {0, 0, K}, {0, 7, K}, {7, 0, K}}},
        {"radial at 25 % reversed: the quarter left of it",
         [&](SceneKit& k) { timer(k, engine::ProgressTimer::Type::Radial, 25)->setReverseDirection(true); },
         {{3, 4, W}, {0, 7, W}, {4, 4, K}, {3, 3, K}}},
        {"a horizontal bar from the left at 25 %",
         [&](SceneKit& k) {
             auto* t = timer(k, engine::ProgressTimer::Type::Bar, 25);
             // The midpoint is the place the bar grows from and the change rate names the axis
             // that follows the percentage. With x at 0 and rate (1, 0), 25 % of 8 leaves columns
             // 0 and 1 at full height.
             t->setMidpoint(Vec2(0, 0.5f));
             t->setBarChangeRate(Vec2(1, 0));
         },
         {{0, 0, W}, {1, 7, W}, {2, 3, K}, {7, 3, K}}},
        {"empty at 0 %",
         [&](SceneKit& k) { timer(k, engine::ProgressTimer::Type::Radial, 0); },
         {{4, 4, K}, {7, 7, K}}},
    });
}

TEST_F(RendererTest, PanelsAndScrollViewsClipTheirContent) {
    runCases({
        {"a scroll view shows only the part of its content inside it",
         [](SceneKit& k) {
             auto* view = engine::ui::ScrollView::create();
             view->setAnchorPoint(Vec2(0, 0));
             view->setContentSize(Size(4, 4));
             // The content is twice as high as the view. In the frame the sprite spans x 2..9 and
             // y -2..5, and the view keeps x 2..5 and y 2..5 of it, so (9, 3) is black although
             // the sprite reaches it.
             view->setInnerContainerSize(Size(4, 8));
             view->setPosition(Vec2(2, 2));
             k.scene->addChild(view);
             // An 8 x 8 sprite at the content's origin: scrolled to the top, the content starts 4 below.
             k.sprite(k.solid("red8", 8, 8, rgba(R)), Vec2(0, 0), view);
         },
         {{2, 2, R}, {5, 5, R}, {6, 5, K}, {5, 6, K}, {1, 3, K}, {3, 1, K}, {9, 3, K}}},
        {"a clipping panel's background, and a child that leaves it",
         [](SceneKit& k) {
             auto* panel = engine::ui::Layout::create();
             panel->setAnchorPoint(Vec2(0, 0));
             panel->setContentSize(Size(6, 2));
             panel->setPosition(Vec2(1, 1));
             panel->setBackGroundColorType(engine::ui::Layout::BackGroundColorType::SOLID);
             panel->setBackGroundColor(Color3B(0, 0, 255));
             // The green child spans x 5..6 and y 1..6 in the frame, while the panel ends at row
             // 2. Clipping is what turns (5, 3) black.
             panel->setClippingEnabled(true);
             k.scene->addChild(panel);
             k.sprite(k.solid("green", 2, 6, rgba(G)), Vec2(4, 0), panel);
         },
         {{1, 1, B}, {4, 1, B}, {5, 1, G}, {6, 2, G}, {5, 3, K}, {7, 2, K}, {0, 1, K}}},
    });
}

TEST_F(RendererTest, TexturesDecodeOnlyWhenFirstDrawn) {
    auto* scene = engine::Scene::create();
    SceneKit kit(scene, tempPath());
    engine::Texture2D* tex = kit.quad();
    kit.sprite(tex, Vec2(0, 0));
    // Neither loading the texture nor putting it in a sprite may decode the pixels.
    EXPECT_FALSE(tex->isDecoded());
    // The size is already known at this point, so a scene can be laid out before anything is
    // decoded.
    EXPECT_EQ(tex->getPixelsWide(), 4);
    renderer_.draw(scene, kSize, kSize);
    EXPECT_TRUE(tex->isDecoded());
}

// A file damaged after its header was read draws as nothing; so do transforms that squash or
// blow a sprite past any size. None of them may read or write outside the pictures.
TEST_F(RendererTest, DamagedFilesAndDegenerateTransformsDrawNothing) {
    auto* scene = engine::Scene::create();
    SceneKit kit(scene, tempPath());
    engine::Texture2D* damaged = kit.solid("damaged", 4, 4, rgba(W));
    // A PNG has 8 bytes of signature and 25 of header chunk, so 40 bytes keep the size readable
    // and break off in the chunk after it. The cut has to come after the load and before the draw,
    // since the pixels are decoded only then.
    std::filesystem::resize_file(damaged->getPath(), 40);  // the header stays, the pixels go
    kit.sprite(damaged, Vec2(0, 0));
    // Zero squashes the sprite to nothing, 1e30 and infinity put its corners far beyond the range
    // of an int, and NaN makes every ordered comparison false, so a plain range check can let it
    // through.
    for (float scale : {0.0f, 1e30f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        kit.sprite(kit.quad(), Vec2(8, 8))->setScale(scale);
    // The two scales multiply to about 1, so the area of the transform looks ordinary and a check
    // on that alone would not catch it.
    kit.sprite(kit.quad(), Vec2(8, 8))->setScale(1e-30f, 1e30f);
    const Image& frame = renderer_.draw(scene, kSize, kSize);
    // The failed decode leaves the size from the header as it was.
    EXPECT_EQ(damaged->getPixelsWide(), 4);
    // Covers the 4 x 4 block at the origin where the damaged picture would have been white.
    std::vector<Probe> black;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) black.push_back({x, y, K});
    expectProbes(frame, black, "damaged file");
}

// Animation players: a 2 x 2 cell (R G over B W) on parts whose keys put them at a known state.
// Frame 1 lies halfway between the keys of frames 0 and 2; the held rotation keeps frame 0's.
TEST_F(RendererTest, AnimationPlayersDrawTheirPartsAtTheirKeyState) {
    auto* scene = engine::Scene::create();
    SceneKit kit(scene, tempPath());
    // Called for the file it writes; the animation data below names that file by its path.
    kit.texture("cell", 2, 2, {rgba(R), rgba(G), rgba(B), rgba(W)});
    const std::string cell = (tempPath() / "cell.png").string();
    // The cell's path is pasted into the JSON as it is, so it must hold no quotes or backslashes.
    // A pivot of [0, 0] places a cell by its lower-left corner, and a cell without one is placed
    // by its centre. At frame 1 the body's x is halfway from 2 to 6, so 4, and the spin part's
    // opacity is halfway from 0 to 255.
    kvlma::test::writeFile(tempPath() / "hero.ssbp", R"({ "packs": [ {
        "name": "hero",
        "cells": [ { "name": "corner", "image": ")" + cell +
                                                         R"(", "pivot": [0, 0] },
                   { "name": "centre", "image": ")" + cell +
                                                         R"(" } ],
        "parts": [ { "name": "root" }, { "name": "body", "cell": "corner" }, { "name": "spin", "cell": "centre" } ],
        "animations": [
          { "name": "slide", "frames": 3,
            "parts": { "body": { "x": [[0, 2], [2, 6]], "y": [[0, 5]] } } },
          { "name": "turn", "frames": 3,
            "parts": { "spin": { "rotation": [[0, 90, "hold"], [2, 0]], "opacity": [[0, 0], [2, 255]],
                                 "color": [[0, [255, 128, 0]]], "x": [[0, 5]], "y": [[0, 5]] } } } ] },
      { "name": "sparks",
        "cells": [ { "name": "corner", "image": ")" + cell +
                                                         R"(", "pivot": [0, 0] } ],
        "parts": [ { "name": "root" }, { "name": "spark", "type": "effect", "cell": "corner" } ],
        "animations": [ { "name": "still", "frames": 1 } ] } ] })");
    kvlma::test::writeFile(tempPath() / "old.ssbp",
                           R"({ "packs": [ { "name": "old", "parts": [ { "name": "root" } ],
                                "animations": [ { "name": "wait_0", "frames": 4 } ] } ] })");
    // The players are handed a pointer to this, so it has to stay alive while they are played and
    // drawn.
    ss::ResourceManager resources;
    // The returned name is the one setData is given below, so a wrong one ends the test here.
    ASSERT_EQ(resources.addData((tempPath() / "hero.ssbp").string()), "hero");
    ASSERT_EQ(resources.addData((tempPath() / "old.ssbp").string()), "old");
    // The order matters: the data is set before an animation is looked up in it, and the frame is
    // picked after play, so that starting the animation does not undo it. No loop runs here, so
    // the player stays on that frame.
    auto player = [&](const char* data, const char* animation, Vec2 at, int frame) {
        auto* p = ss::Player::create(&resources);
        p->setData(data);
        p->play(animation, 0, 0);
        p->setFrameNo(frame);
        p->setPosition(at);
        scene->addChild(p);
        return p;
    };

    // At (2, 3) the body part sits at (4, 5): its lower-left corner on (6, 8).
    player("hero", "hero/slide", Vec2(2, 3), 1);
    // Turned a quarter clockwise about its centre (8, 12), half faded, tinted orange, and the
    // player at half alpha: the top row R G becomes the right column from the top down.
    const Rgb tint{255, 128, 0};
    // The alpha is the part's 127.5 times the player's 128 / 255, about 64. White becomes (64, 32,
    // 0), and blue becomes black because the tint has no blue in it.
    auto faded = [&](Rgb c) { return over(times(c, tint), 64, K); };
    // The part's (5, 5) added to the player's (3, 7) gives the centre (8, 12), so the cell covers
    // x 7..8 and y 11..12.
    player("hero", "hero/turn", Vec2(3, 7), 1)->setAlpha(128);
    // The old file's part has no cell; the effect part draws only when built.
    player("old", "old/wait_0", Vec2(0, 0), 2);
    // Stays at its starting quality level, with which the probes at (12, 0) and (13, 1) want
    // black.
    player("hero", "sparks/still", Vec2(12, 0), 0);

    const Image& frame = renderer_.draw(scene, kSize, kSize);
    expectProbes(frame,
                 {{6, 9, R},
                  {7, 9, G},
                  {6, 8, B},
                  {7, 8, W},
                  {5, 8, K},
                  {8, 8, K},
                  {6, 10, K},
                  {6, 7, K},
                  {8, 12, faded(R)},
                  {8, 11, faded(G)},
                  {7, 12, faded(B)},
                  {7, 11, faded(W)},
                  {9, 12, K},
                  {7, 13, K},
                  {0, 0, K},
                  {12, 0, K},
                  {13, 1, K}},
                 "players");

    // Built, the effect part draws too, its corner on the player's position.
    auto* effects = player("hero", "sparks/still", Vec2(12, 0), 0);
    // The helper has already called play at the old level, so the animation is played again after
    // the level is raised; the count below confirms that the part was built.
    effects->setQualityLevel(2);
    effects->play("sparks/still", 0, 0);
    ASSERT_EQ(effects->getBuiltEffectPartCount(), 1);
    // The same scene is drawn again. The earlier unbuilt player is still at this position but adds
    // nothing, so the pixels come from the new one.
    expectProbes(renderer_.draw(scene, kSize, kSize), {{12, 1, R}, {13, 0, W}, {14, 0, K}}, "built effect part");
    effects->stop();
}

// A label draws ink (rasterised by FreeType, the Latin fallback standing in for a font file that
// is not there) inside its box, in its colour, placed as its alignment asks.
TEST_F(RendererTest, LabelsDrawInkInsideTheirBoxAlignedAsAsked) {
    constexpr int kFrameW = 160, kFrameH = 80;
    // Leaves 20 pixels free at the sides and 10 above and below, so ink that strays out of the box
    // is seen and not simply cut off by the frame.
    const Rect box(20, 10, 120, 60);
    struct Case {
        engine::TextHAlignment h;
        engine::TextVAlignment v;
    };
    // Three cases are enough to use each horizontal and each vertical alignment once.
    for (Case c : {Case{engine::TextHAlignment::Left, engine::TextVAlignment::Top},
                   Case{engine::TextHAlignment::Center, engine::TextVAlignment::Center},
                   Case{engine::TextHAlignment::Right, engine::TextVAlignment::Bottom}}) {
        auto* scene = engine::Scene::create();
        auto* label = engine::Label::createWithTTF("Hi", "lumaform/font/none.ttf", 20, box.size, c.h, c.v);
        ASSERT_NE(label, nullptr);
        label->setAnchorPoint(Vec2(0, 0));
        label->setPosition(box.origin);
        label->setTextColor(Color4B(255, 0, 0, 255));
        scene->addChild(label);
        const Image& frame = renderer_.draw(scene, kFrameW, kFrameH);

        // The minima start past the frame and the maxima before it, so the first inked pixel sets
        // all four. With no ink at all they would stay at these impossible values.
        int minX = kFrameW, maxX = -1, minY = kFrameH, maxY = -1, ink = 0;
        for (int y = 0; y < kFrameH; ++y)
            for (int x = 0; x < kFrameW; ++x) {
                const Rgb p = at(frame, x, y);
                // Any pixel that is not pure black counts, including the faint ones at the
                // smoothed edges of the letters.
                if (p.r == 0 && p.g == 0 && p.b == 0) continue;
                ++ink;
                // Red mixed with black at any strength has no green or blue, so this holds for the
                // smoothed edges too.
                EXPECT_TRUE(p.g == 0 && p.b == 0) << "ink in another colour at " << x << "," << y;
                minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        const std::string name =
            "alignment " + std::to_string(static_cast<int>(c.h)) + "/" + std::to_string(static_cast<int>(c.v));
        // Stops here when there is too little ink, because the bounds checked below would then
        // mean nothing.
        ASSERT_GT(ink, 30) << name;
        EXPECT_GE(minX, box.getMinX()) << name;
        // maxX is the last inked column itself, so the comparison is strict: the box ends at 140
        // and its last column is 139.
        EXPECT_LT(maxX, box.getMaxX()) << name;
        EXPECT_GE(minY, box.getMinY()) << name;
        EXPECT_LT(maxY, box.getMaxY()) << name;
        // "Hi" at 20 is about 20 wide and 15 high: it hugs the side it is aligned to.
        const double midX = (minX + maxX + 1) / 2.0, midY = (minY + maxY + 1) / 2.0;
        switch (c.h) {
            case engine::TextHAlignment::Left:
                // Allows for the small gap a font leaves beside a letter.
                EXPECT_LT(minX - box.getMinX(), 5) << name;
                break;
            case engine::TextHAlignment::Center:
                EXPECT_NEAR(midX, box.getMidX(), 3) << name;
                break;
            case engine::TextHAlignment::Right:
                // The ink's right edge is one past its last column: with maxX 138 the gap is 140 -
                // 139 = 1.
                EXPECT_LT(box.getMaxX() - (maxX + 1), 5) << name;
                break;
        }
        switch (c.v) {
            case engine::TextVAlignment::Top:
                // The margin is wider than for the sides, as a line of text also keeps room above
                // its capitals and, for descenders, below its baseline.
                EXPECT_LT(box.getMaxY() - (maxY + 1), 8) << name;
                break;
            case engine::TextVAlignment::Center:
                EXPECT_NEAR(midY, box.getMidY(), 4) << name;
                break;
            case engine::TextVAlignment::Bottom:
                EXPECT_LT(minY - box.getMinY(), 8) << name;
                break;
        }
    }
}

TEST_F(RendererTest, AnOutlineRingsTheTextInItsOwnColour) {
    auto* scene = engine::Scene::create();
    auto* label = engine::Label::createWithTTF("O", "lumaform/font/none.ttf", 24, Size(40, 40),
                                               engine::TextHAlignment::Center, engine::TextVAlignment::Center);
    label->setAnchorPoint(Vec2(0, 0));
    label->setTextColor(Color4B(255, 0, 0, 255));
    label->enableOutline(Color4B(0, 0, 255, 255), 2);
    scene->addChild(label);
    const Image& frame = renderer_.draw(scene, 40, 40);
    int red = 0, blue = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const Rgb p = at(frame, x, y);
            // Adds 1 for a pixel of full red without blue. Pixels where text and outline mix, and
            // the black background, count for neither colour.
            red += p.r == 255 && p.b == 0;
            blue += p.b == 255 && p.r == 0;
        }
    // Both colours must show in quantity: an outline painted over the text would leave too little
    // red, a missing one no blue.
    EXPECT_GT(red, 20);
    EXPECT_GT(blue, 20);
}

TEST(RendererPresent, ShowAllScalesByOneFactorCentredWithBlackBars) {
    Image design;
    design.resize(2, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x) {
            // The upper two rows are red and the lower two blue, so a picture shown upside down
            // would be noticed.
            std::uint8_t* p = design.pixel(x, y);
            p[0] = y < 2 ? 255 : 0, p[1] = 0, p[2] = y < 2 ? 0 : 255, p[3] = 255;  // red over blue
        }
    // Counts y from the top, unlike the fixture's reader, and keeps the alpha, so the bars are
    // checked to be opaque black.
    auto rgbAt = [](const Image& img, int x, int y) {
        const std::uint8_t* p = img.pixel(x, y);
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    Image wide;
    wide.resize(8, 4);  // same height: bars of 3 left and right
    // The factor is the smaller of 8 / 2 and 4 / 4, so 1, and the picture takes up columns 3 and
    // 4. The probes at 2 and 5 are the bar columns right beside it.
    engine::render::Renderer::presentShowAll(design, wide);
    EXPECT_EQ(rgbAt(wide, 2, 0), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(rgbAt(wide, 3, 0), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(rgbAt(wide, 4, 3), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(rgbAt(wide, 5, 1), (std::vector<int>{0, 0, 0, 255}));

    Image tall;
    tall.resize(4, 16);  // twice the width: scale 2, 8 rows high, bars of 4 above and below
    // Here the smaller of 4 / 2 and 16 / 4 is 2. The picture fills rows 4 to 11, red down to row
    // 7, and the probes sit on both sides of its upper and lower edge.
    engine::render::Renderer::presentShowAll(design, tall);
    EXPECT_EQ(rgbAt(tall, 0, 3), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(rgbAt(tall, 0, 4), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(rgbAt(tall, 3, 11), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(rgbAt(tall, 3, 12), (std::vector<int>{0, 0, 0, 255}));
}

}  // namespace
