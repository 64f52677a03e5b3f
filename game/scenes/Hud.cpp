// The informative side of the head-up display: clock, stage label, level gauge, radar and world name.
#include "game/scenes/Hud.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <memory>

#include "engine/anim/Player.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"
#include "game/battle/Enemy.h"
#include "game/battle/EnemyManager.h"
#include "game/battle/Npc.h"
#include "game/battle/NpcManager.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/Util.h"
#include "game/core/models/LevelModel.h"
#include "game/widgets/NumberingUI.h"

namespace {

// Serves both as the number of gauge children, named "1" to "10", and as the number of levels
// after which the gauge starts over.
constexpr int kGaugeSegments = 10;
// Half the design width and height: the battle's horizontal and vertical centre.
constexpr float kHalfWidth = Define::width / 2.0f;
constexpr float kHalfHeight = Define::height / 2.0f;
// The next group's preview sits on a half circle of radius 44 above the radar's centre, stretched
// by 1.28.
constexpr float kRimRadius = 44.0f;
constexpr float kRimStretch = 1.28f;
// 180 / pi: std::atan2 gives radians, setRotation takes degrees.
constexpr float kDegreesPerRadian = 57.29578f;

// Every occurrence of `from` in `text` replaced by `to`.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains `from` is not
    // replaced again. `from` must not be empty: an empty text matches everywhere and the loop
    // would not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A marker of the parts sheet on the radar at the position; skipped when its frame is not cached.
engine::Sprite* addMarker(engine::Node* radar, const char* frame, const engine::Vec2& position) {
    // The radar owns the marker once added; updateRadar drops it by clearing the radar's children.
    engine::Sprite* marker = Util::createSpriteWithFrame(Plist::PARTS, frame);
    if (marker == nullptr) return nullptr;
    marker->setPosition(position);
    radar->addChild(marker);
    return marker;
}

}  // namespace

// ---- clock ----

NumberingUI* Hud::createClock(engine::Node* placeholder) {
    // The label comes back without a parent, so the caller has to add it to a node.
    NumberingUI* label = NumberingUI::create("0", NUMBER_IMG_CURRENT_TIME_TEXT, 15);
    if (label == nullptr) return nullptr;
    label->setAnchorPoint(engine::Vec2(0, 0));
    if (placeholder != nullptr) {
        // The position is read before the placeholder is removed, as removal may destroy it.
        label->setPosition(placeholder->getPosition());
        placeholder->removeFromParentAndCleanup(true);
    } else {
        engine::log("Hud::createClock: no placeholder, the clock sits at the origin");
    }
    label->setLocalZOrder(Define::ZORDER_FULLSCREEN + 100);
    // Replaces the initial "0" at once instead of leaving it until the next refresh.
    updateClock(label);
    return label;
}

void Hud::updateClock(NumberingUI* label) {
    if (label == nullptr) return;
    const std::time_t seconds = static_cast<std::time_t>(engine::nowNanos() / 1'000'000'000LL);
    std::tm local{};
    // Fills the local struct rather than the static buffer std::localtime shares. When the
    // conversion or the formatting fails, the label keeps its previous text.
    if (localtime_r(&seconds, &local) == nullptr) return;
    std::array<char, 16> text{};
    if (std::strftime(text.data(), text.size(), "%H:%M", &local) == 0) return;
    label->setNumber(text.data());
}

// ---- stage label ----

void Hud::updateStageLabel(NumberingUI* label, int stage) {
    if (label == nullptr) return;
    // The highest stage shown is one below the stage count. With a count of 11, stage 3 reads
    // "3/10" and stage 11 is capped to "10/10".
    const int last = Define::getStageCount() - 1;
    label->setNumber(std::to_string(std::min(stage, last)) + "/" + std::to_string(last));
    engine::Node* parent = label->getParent();
    // The visibility applies to the label's grandparent, so the whole block around the label
    // disappears at the end of a level, not just the figure.
    engine::Node* block = parent != nullptr ? parent->getParent() : nullptr;
    if (block != nullptr) block->setVisible(!LevelModel::getInstance()->isEndOfLevel(0));
}

// ---- level gauge ----

void Hud::setLevelGauge(engine::Node* gauge, int level) {
    if (gauge == nullptr) return;
    std::array<engine::Node*, kGaugeSegments> segments{};
    int litBefore = 0;
    for (int j = 1; j <= kGaugeSegments; ++j) {
        engine::Node* segment = gauge->getChildByName(std::to_string(j));
        segments[static_cast<std::size_t>(j - 1)] = segment;
        // Counted before the loop below changes visibility; this is the only record of how full
        // the gauge was.
        if (segment != nullptr && segment->isVisible()) ++litBefore;
    }
    // Levels count from 1; ten levels make a world.
    const int k = ((level - 1) % kGaugeSegments + kGaugeSegments) % kGaugeSegments;
    // Lights segments 1 to k + 1: level 10 gives k = 9 and a full gauge, level 11 gives k = 0 and
    // one segment, level 13 lights three.
    for (int j = 1; j <= kGaugeSegments; ++j)
        if (engine::Node* segment = segments[static_cast<std::size_t>(j - 1)]) segment->setVisible(j <= k + 1);
    // The flash is for a gauge that grew. Setting the same level again, or starting over from ten
    // segments to one, ends here.
    if (litBefore >= k + 1) return;

    // Index k holds the child named k + 1, the last one lit.
    engine::Node* lit = segments[static_cast<std::size_t>(k)];
    if (lit == nullptr) return;
    ss::Player* flash = Util::createSSPlayer("effect_ui", "effect_ui_gauge_0", "ani_gauge_0/0", 1, false);
    if (flash == nullptr) return;
    lit->addChild(flash);
    flash->setPosition(flash->getPosition() + engine::Vec2(6, 6));
}

// ---- radar ----

void Hud::updateRadar(engine::Node* radar) {
    if (radar == nullptr) return;
    std::shared_ptr<World> world = World::getInstance().lock();
    if (!world) return;

    // The radar is rebuilt from nothing on each call, so no other node should be kept as its
    // child. Without a world the function has already returned and the old markers stay.
    radar->removeAllChildrenWithCleanup(true);
    const engine::Size size = radar->getContentSize();
    const float w = size.width;
    const float h = size.height;
    const std::shared_ptr<EnemyManager>& enemies = world->getEnemyManager();

    if (enemies) {
        for (const EnemyGroupContentEntity& entry : enemies->getNextEnemyGroupContentsEntities().contents) {
            // An entry placed outside the design width would leave the rim: it stays at the rim's end.
            const float u = std::clamp((entry.pos_x - kHalfWidth) * w / Define::width, -kRimRadius, kRimRadius);
            // The clamp on u keeps the root's argument from going negative. At u = 0 the height is
            // 1.28 * 44 = 56.32, at either end 0.
            const float v = kRimStretch * std::sqrt(kRimRadius * kRimRadius - u * u);
            engine::Sprite* marker =
                addMarker(radar, "ui_game_radar_enemy_1.png", engine::Vec2(w / 2 + kRimStretch * u, h / 2 + v));
            // Turns the marker along the rim: 0 degrees at the top, 90 at the right end, -90 at
            // the left end.
            if (marker != nullptr) marker->setRotation(90.0f - std::atan2(v, kRimStretch * u) * kDegreesPerRadian);
        }
        for (const std::shared_ptr<Enemy>& enemy : enemies->getAliveEnemyList()) {
            if (!enemy) continue;
            const engine::Vec2 p = enemy->getPosition();
            const float x = w / 2 + 0.66f * (p.x - kHalfWidth) * w / Define::width;
            const float y = h / 2 + 36.0f - (36.0f - (p.y - kHalfHeight) * h / Define::height) * 0.5f;
            addMarker(radar, "ui_game_radar_enemy.png", engine::Vec2(x, y));
        }
    }
    if (const std::shared_ptr<NpcManager>& heroes = world->getNpcManager()) {
        for (const std::weak_ptr<Npc>& weak : heroes->getAliveNpcs()) {
            std::shared_ptr<Npc> hero = weak.lock();
            if (!hero) continue;
            const engine::Vec2 p = hero->getPosition();
            const float x = w / 2 + 0.6f * (p.x - kHalfWidth) * w / Define::width;
            // A hero 240 below the battle's vertical centre lands on the radar's centre. Only
            // heights above it are shrunk, so 10 becomes 8 while -10 stays.
            float t = (p.y + 240.0f - kHalfHeight) * h / Define::height;
            if (t > 0) t *= 0.8f;
            addMarker(radar, "ui_game_radar_npc.png", engine::Vec2(x, h / 2 + t));
        }
    }
}

// ---- world name ----

void Hud::setWorldName(engine::Sprite* sprite, const std::string& imageName) {
    if (sprite == nullptr) return;
    static const std::string plain = "ui/mission/";
    static const std::string cyan = "ui/mission2/";
    static const std::string red = "ui/mission3/";
    // The coloured variants reuse the plain folder's image and tint it: "ui/mission2/a.png" loads
    // "ui/mission/a.png" in cyan.
    if (imageName.find(cyan) != std::string::npos) {
        Util::setTextureInFrame(sprite, replaceAll(imageName, cyan, plain));
        sprite->setColor(engine::Color3B(0, 255, 255));
    } else if (imageName.find(red) != std::string::npos) {
        Util::setTextureInFrame(sprite, replaceAll(imageName, red, plain));
        sprite->setColor(engine::Color3B(255, 64, 64));
    } else {
        Util::setTextureInFrame(sprite, imageName);
        // White must be set explicitly, otherwise the sprite would keep the tint of an earlier
        // coloured world.
        sprite->setColor(engine::Color3B(255, 255, 255));
    }
}
