#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Director.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/Texture2D.h"
#include "engine/scene/TextureCache.h"
#include "tests/support/TempDir.h"

namespace {

using engine::Color3B;
using engine::Color4B;
using engine::Rect;
using engine::Size;
using engine::Vec2;
using engine::render::Image;

struct Rgb {
    int r, g, b;
};
constexpr Rgb R{255, 0, 0}, G{0, 255, 0}, B{0, 0, 255}, W{255, 255, 255}, Y{255, 255, 0}, C{0, 255, 255},
    M{255, 0, 255}, K{0, 0, 0}, Grey{128, 128, 128};

Color4B rgba(Rgb c, int a = 255) {
    return Color4B(static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g), static_cast<std::uint8_t>(c.b),
                   static_cast<std::uint8_t>(a));
}

// The values below are worked out by hand from these, not from the renderer's own arithmetic.
// A straight-alpha colour c of alpha a over an opaque d.
Rgb over(Rgb c, int a, Rgb d) {
    auto mix = [a](int s, int t) { return static_cast<int>(s * a / 255.0 + t * (255 - a) / 255.0 + 0.5); };
    return {mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b)};
}
Rgb times(Rgb c, Rgb f) {
    return {static_cast<int>(c.r * f.r / 255.0 + 0.5), static_cast<int>(c.g * f.g / 255.0 + 0.5),
            static_cast<int>(c.b * f.b / 255.0 + 0.5)};
}
Rgb lerp(Rgb a, Rgb b, double t) {
    return {static_cast<int>(a.r * (1 - t) + b.r * t + 0.5), static_cast<int>(a.g * (1 - t) + b.g * t + 0.5),
            static_cast<int>(a.b * (1 - t) + b.b * t + 0.5)};
}

// What a case builds its scene with: tiny textures written as PNG files and loaded as the game
// loads them.
class SceneKit {
public:
    SceneKit(engine::Scene* scene, std::filesystem::path folder) : scene(scene), folder_(std::move(folder)) {}

    // Straight RGBA texels, rows from the top.
    engine::Texture2D* texture(const std::string& name, int width, int height, const std::vector<Color4B>& texels) {
        Image image;
        image.resize(width, height);
        for (std::size_t i = 0; i < texels.size(); ++i) {
            std::uint8_t* p = image.rgba.data() + i * 4;
            p[0] = texels[i].r, p[1] = texels[i].g, p[2] = texels[i].b, p[3] = texels[i].a;
        }
        const std::string path = (folder_ / (name + ".png")).string();
        EXPECT_TRUE(image.savePng(path));
        return engine::Director::getInstance()->getTextureCache()->addImage(path);
    }
    // 4 x 2: R G B W over Y C M Grey.
    engine::Texture2D* quad() {
        return texture("quad", 4, 2, {rgba(R), rgba(G), rgba(B), rgba(W), rgba(Y), rgba(C), rgba(M), rgba(Grey)});
    }
    engine::Texture2D* solid(const std::string& name, int width, int height, Color4B colour) {
        return texture(name, width, height, std::vector<Color4B>(static_cast<std::size_t>(width * height), colour));
    }
    // A sprite with its lower-left corner at `corner`.
    engine::Sprite* sprite(engine::Texture2D* tex, Vec2 corner, engine::Node* parent = nullptr) {
        return place(engine::Sprite::createWithTexture(tex), corner, parent);
    }
    engine::Sprite* place(engine::Sprite* s, Vec2 corner, engine::Node* parent = nullptr) {
        s->setAnchorPoint(Vec2(0, 0));
        s->setPosition(corner);
        (parent ? parent : scene)->addChild(s);
        return s;
    }
    engine::LayerColor* layer(Color4B colour, float width, float height, Vec2 corner = {}) {
        auto* l = engine::LayerColor::create(colour, width, height);
        l->setPosition(corner);
        scene->addChild(l);
        return l;
    }

    engine::Scene* scene;

private:
    std::filesystem::path folder_;
};

// One expected pixel: column x and row y counted from the bottom, as the scene graph counts.
struct Probe {
    int x, y;
    Rgb colour;
};

struct SceneCase {
    const char* name;
    std::function<void(SceneKit&)> build;
    std::vector<Probe> probes;
};

class RendererTest : public kvlma::test::TempDirTest {
protected:
    static constexpr int kSize = 16;

    static Rgb at(const Image& frame, int x, int yUp) {
        const std::uint8_t* p = frame.pixel(x, frame.height - 1 - yUp);
        return {p[0], p[1], p[2]};
    }
    // Every probe within one unit per channel (the 8-bit steps round once more than the hand sums).
    static void expectProbes(const Image& frame, const std::vector<Probe>& probes, const std::string& scene) {
        for (const Probe& probe : probes) {
            const Rgb got = at(frame, probe.x, probe.y);
            EXPECT_TRUE(std::abs(got.r - probe.colour.r) <= 1 && std::abs(got.g - probe.colour.g) <= 1 &&
                        std::abs(got.b - probe.colour.b) <= 1)
                << scene << " at (" << probe.x << ", " << probe.y << "): got " << got.r << "," << got.g << "," << got.b
                << " want " << probe.colour.r << "," << probe.colour.g << "," << probe.colour.b;
        }
    }
    void runCases(const std::vector<SceneCase>& cases) {
        for (const SceneCase& c : cases) {
            auto* scene = engine::Scene::create();
            SceneKit kit(scene, tempPath());
            c.build(kit);
            expectProbes(renderer_.draw(scene, kSize, kSize), c.probes, c.name);
        }
    }

    engine::render::Renderer renderer_;
};

TEST_F(RendererTest, SpritesDrawTheirFramesAtTheirTransforms) {
    runCases({
        {"texel for pixel at a position",
         [](SceneKit& k) { k.sprite(k.quad(), Vec2(3, 5)); },
         {{3, 6, R}, {4, 6, G}, {5, 6, B}, {6, 6, W}, {3, 5, Y}, {6, 5, Grey}, {2, 5, K}, {7, 6, K}, {3, 7, K}, {3, 4, K}}},
        {"rotated a quarter clockwise about its centre",
         [](SceneKit& k) {
             auto* s = engine::Sprite::createWithTexture(k.quad());
             s->setPosition(Vec2(8, 8));  // anchor at the centre: covers x 7..9, y 6..10
             s->setRotation(90);
             k.scene->addChild(s);
         },
         // The top row (R G B W) becomes the right column from the top down.
         {{8, 9, R}, {8, 8, G}, {8, 7, B}, {8, 6, W}, {7, 9, Y}, {7, 6, Grey}, {6, 8, K}, {9, 8, K}, {8, 10, K}, {8, 5, K}}},
        {"scaled twice: bilinear between texel centres",
         [](SceneKit& k) { k.sprite(k.quad(), Vec2(0, 0))->setScale(2); },
         // Pixel centre 1.5 lies a quarter past the first texel centre, 2.5 three quarters.
         {{0, 3, R}, {1, 3, lerp(R, G, 0.25)}, {2, 3, lerp(R, G, 0.75)}, {7, 3, W}, {8, 3, K},
          {0, 2, lerp(R, Y, 0.25)}, {0, 0, Y}}},
        {"a stored-rotated frame reads its column and nothing beside it",
         [](SceneKit& k) {
             // The picture R G B (3 x 1), stored turned a quarter clockwise: a column, R on top;
             // the white column beside it belongs to another frame.
             auto* tex = k.texture("rotated", 2, 3, {rgba(R), rgba(W), rgba(G), rgba(W), rgba(B), rgba(W)});
             auto* frame = engine::SpriteFrame::create(tex, Rect(0, 0, 3, 1), true, Vec2(0, 0), Size(3, 1));
             k.place(engine::Sprite::createWithSpriteFrame(frame), Vec2(2, 2))->setScale(1.0f, 2.0f);
         },
         {{2, 2, R}, {3, 2, G}, {4, 2, B}, {2, 3, R}, {4, 3, B}, {5, 2, K}, {2, 4, K}, {1, 2, K}}},
        {"a trimmed frame sits at its offset inside the untrimmed box",
         [](SceneKit& k) {
             // The 2 x 2 right half of the quad, trimmed out of a 6 x 4 picture, its centre one to the
             // right of and one below the picture's centre: its lower-left corner at (3, 0) in the box.
             auto* frame = engine::SpriteFrame::create(k.quad(), Rect(2, 0, 2, 2), false, Vec2(1, -1), Size(6, 4));
             auto* s = k.place(engine::Sprite::createWithSpriteFrame(frame), Vec2(4, 4));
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
         {{3, 1, Rgb{255, 128, 0}}, {3, 0, times(Grey, {255, 128, 0})}, {1, 1, times(G, {255, 128, 0})}, {2, 1, K}, {0, 0, Rgb{255, 128, 0}}}},
        {"a colour layer under a half-transparent sprite",
         [](SceneKit& k) {
             k.layer(rgba(B), 16, 16);
             k.sprite(k.solid("half-red", 2, 2, rgba(R, 128)), Vec2(1, 1));
         },
         {{1, 1, over(R, 128, B)}, {2, 2, over(R, 128, B)}, {0, 0, B}, {3, 3, B}}},
        {"a half-opaque layer, and its opacity cascading to a child",
         [](SceneKit& k) {
             auto* l = k.layer(rgba(G, 128), 4, 4, Vec2(2, 2));
             l->setCascadeOpacityEnabled(true);
             k.sprite(k.solid("white", 2, 2, rgba(W)), Vec2(1, 1), l);  // at (3, 3) in the frame
         },
         {{2, 2, over(G, 128, K)}, {5, 5, over(G, 128, K)}, {6, 6, K}, {3, 3, over(W, 128, over(G, 128, K))}}},
        {"additive blending adds to what lies below and saturates",
         [](SceneKit& k) {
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
             auto* red = k.sprite(k.solid("red", 4, 4, rgba(R)), Vec2(0, 0));
             k.sprite(k.solid("green", 2, 2, rgba(G)), Vec2(2, 2), red);            // over red's corner
             k.sprite(k.solid("blue", 2, 2, rgba(B)), Vec2(0, 0), red)->setLocalZOrder(-1);  // hidden by red
             k.sprite(k.solid("white", 1, 1, rgba(W)), Vec2(8, 8))->setLocalZOrder(-5);
             k.layer(rgba(Y), 2, 2, Vec2(7, 7))->setLocalZOrder(-9);                 // under the white pixel
         },
         {{3, 3, G}, {0, 0, R}, {1, 1, R}, {8, 8, W}, {7, 7, Y}}},
        {"an invisible node hides its children",
         [](SceneKit& k) {
             auto* red = k.sprite(k.solid("red", 4, 4, rgba(R)), Vec2(0, 0));
             k.sprite(k.solid("green", 2, 2, rgba(G)), Vec2(6, 6), red);
             red->setVisible(false);
         },
         {{0, 0, K}, {6, 6, K}, {7, 7, K}}},
    });
}

TEST_F(RendererTest, ProgressTimersUncoverTheirShare) {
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
             t->setMidpoint(Vec2(0, 0.5f));
             t->setBarChangeRate(Vec2(1, 0));
         },
         {{0, 0, W}, {1, 7, W}, {2, 3, K}, {7, 3, K}}},
        {"empty at 0 %",
         [&](SceneKit& k) { timer(k, engine::ProgressTimer::Type::Radial, 0); },
         {{4, 4, K}, {7, 7, K}}},
    });
}

TEST(RendererPresent, ShowAllScalesByOneFactorCentredWithBlackBars) {
    Image design;
    design.resize(2, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x) {
            std::uint8_t* p = design.pixel(x, y);
            p[0] = y < 2 ? 255 : 0, p[1] = 0, p[2] = y < 2 ? 0 : 255, p[3] = 255;  // red over blue
        }
    auto rgbAt = [](const Image& img, int x, int y) {
        const std::uint8_t* p = img.pixel(x, y);
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    Image wide;
    wide.resize(8, 4);  // same height: bars of 3 left and right
    engine::render::Renderer::presentShowAll(design, wide);
    EXPECT_EQ(rgbAt(wide, 2, 0), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(rgbAt(wide, 3, 0), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(rgbAt(wide, 4, 3), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(rgbAt(wide, 5, 1), (std::vector<int>{0, 0, 0, 255}));

    Image tall;
    tall.resize(4, 16);  // twice the width: scale 2, 8 rows high, bars of 4 above and below
    engine::render::Renderer::presentShowAll(design, tall);
    EXPECT_EQ(rgbAt(tall, 0, 3), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(rgbAt(tall, 0, 4), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(rgbAt(tall, 3, 11), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(rgbAt(tall, 3, 12), (std::vector<int>{0, 0, 0, 255}));
}

}  // namespace
