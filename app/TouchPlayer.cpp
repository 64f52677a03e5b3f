#include "app/TouchPlayer.h"

#include <cmath>

#include "engine/base/Director.h"
#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextField.h"
#include "game/battle/Enemy.h"
#include "game/battle/EnemyManager.h"
#include "game/battle/World.h"
#include "game/menus/PlayerNameLayer.h"
#include "game/scenes/GameScene.h"
#include "game/scenes/PlayerSelectScene.h"
#include "game/scenes/SavedataLoadScene.h"
#include "game/screens/NextMissionInfoLayer.h"
#include "game/widgets/TransitionPopup.h"

namespace {

template <typename T>
T* findNode(engine::Node* root) {
    if (root == nullptr) return nullptr;
    if (auto* found = dynamic_cast<T*>(root)) return found;
    for (engine::Node* child : root->getChildren())
        if (T* found = findNode<T>(child)) return found;
    return nullptr;
}

engine::Vec2 centreOf(const engine::Node* node) {
    const engine::Size& size = node->getContentSize();
    return node->convertToWorldSpace({size.width / 2, size.height / 2});
}

}  // namespace

TouchPlayer::TouchPlayer(double tapsPerSecond_) : tapsPerSecond(tapsPerSecond_) {}

std::string TouchPlayer::describe() const {
    return "taps " + std::to_string(counters.taps) + ", missions started " + std::to_string(counters.missionsStarted);
}

void TouchPlayer::act(std::int64_t frame) {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (scene == nullptr || findNode<TransitionPopup>(scene) != nullptr) return;
    if (frame % 15 == 0) {
        if (auto* load = findNode<SavedataLoadScene>(scene); load && load->getTapToStartButton() &&
                                                              load->getTapToStartButton()->isVisible()) {
            engine::Input::tap(nextTouchId++, centreOf(load->getTapToStartButton()));
            return;
        }
        if (auto* select = findNode<PlayerSelectScene>(scene)) {
            if (engine::Node* button = select->getLayout()->getChildByName("select_btn"))
                engine::Input::tap(nextTouchId++, centreOf(button));
            return;
        }
        if (auto* form = findNode<PlayerNameLayer>(scene); form && !form->getChildren().empty()) {
            if (engine::Node* ok = form->getChildren().at(0)->getChildByName("button"))
                engine::Input::tap(nextTouchId++, centreOf(ok));
            return;
        }
        if (auto* mission = findNode<NextMissionInfoLayer>(scene); mission && !mission->isStarted()) {
            if (engine::ui::Button* next = mission->getNextButton(); next && next->isVisible()) {
                engine::Input::tap(nextTouchId++, centreOf(next));
                ++counters.missionsStarted;
            }
            return;
        }
    }
    if (GameScene::getRunning() == nullptr) return;
    const auto due = static_cast<std::int64_t>(std::floor(static_cast<double>(frame + 1) * tapsPerSecond / 30.0 + 1e-9));
    std::shared_ptr<World> world = World::getInstance().lock();
    for (; tapsAsked < due; ++tapsAsked) {
        if (!world || !world->getEnemyManager()) continue;
        for (const auto& weak : world->getEnemyManager()->getAliveEnemys()) {
            auto enemy = weak.lock();
            if (!enemy) continue;
            const auto at = enemy->getHitPosition();
            if (!at) continue;
            engine::Input::tap(nextTouchId++, *at);
            ++counters.taps;
            break;
        }
    }
}
