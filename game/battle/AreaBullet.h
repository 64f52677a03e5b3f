#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "game/battle/BulletBase.h"

// A shot at a fixed point that, on arrival, hits every living character of a target manager, each
// with the full damage (the area attacks of enemies and heroes, and the player's area skill).
class AreaBullet : public BulletBase {
public:
    using Characters = std::vector<std::shared_ptr<CharacterBase>>;
    // The living characters of the target manager, or none when the manager is gone.
    using TargetManager = std::function<std::optional<Characters>()>;

    // Autoreleased; null when the shooter is gone or has no attack point. The manager is held weakly
    // and asked for its getAliveCharacters() on arrival.
    template <class Manager>
    [[nodiscard]] static AreaBullet* create(int bulletId, std::weak_ptr<CharacterBase> shooter,
                                            const engine::Vec2& targetPoint, std::weak_ptr<Manager> targetManager,
                                            bool critical, bool tapShot, float factor) {
        return createWith(bulletId, std::move(shooter), targetPoint, weakManager(std::move(targetManager)), critical,
                          tapShot, factor);
    }
    [[nodiscard]] static AreaBullet* createWith(int bulletId, std::weak_ptr<CharacterBase> shooter,
                                                const engine::Vec2& targetPoint, TargetManager targetManager,
                                                bool critical, bool tapShot, float factor);

    [[nodiscard]] bool init() override;
    virtual bool setting(int bulletId, std::weak_ptr<CharacterBase> shooter, const engine::Vec2& targetPoint,
                         TargetManager targetManager, bool critical, bool tapShot, float factor);
    void update(float dt) override;

    template <class Manager>
    static TargetManager weakManager(std::weak_ptr<Manager> manager) {
        return [manager = std::move(manager)]() -> std::optional<Characters> {
            std::shared_ptr<Manager> alive = manager.lock();
            if (!alive) return std::nullopt;
            Characters characters;
            for (const auto& entry : alive->getAliveCharacters()) {
                if constexpr (requires { entry.lock(); }) {
                    if (auto character = entry.lock()) characters.push_back(character);
                } else if (entry) {
                    characters.push_back(entry);
                }
            }
            return characters;
        };
    }

private:
    AreaBullet() = default;
    TargetManager targetManager;
};
