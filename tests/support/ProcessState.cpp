/*
 * Clears process-wide state between tests in a fixed order: first it takes extra references on
 * what must outlive the teardown, then it runs the registered resets, then it destroys the engine
 * singletons and clears the static settings. Two lists last across calls. The resets stay
 * registered and run again on each call, while the list of kept objects only grows.
 */
#include "tests/support/ProcessState.h"

#include <memory>
#include <vector>

#include "engine/anim/EffectManager.h"
#include "engine/anim/ResourceManager.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Clock.h"
#include "engine/base/Device.h"
#include "engine/base/FileUtils.h"
#include "engine/base/GameThread.h"
#include "engine/base/Random.h"
#include "engine/base/Ref.h"
#include "engine/base/UserDefault.h"
#include "engine/input/Input.h"
#include "engine/loop/Application.h"
#include "engine/loop/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/Texture2D.h"
#include "engine/scene/TextureCache.h"
#include "engine/ui/TextField.h"

namespace kvlma::test {
namespace {

// The function-local static is built on first use, so a reset can be registered during static
// initialisation of another source file, whatever the order.
std::vector<void (*)()>& upperResets() {
    static std::vector<void (*)()> resets;
    return resets;
}

// Reachable to the end, so the leak checker does not count what is left behind.
std::vector<std::shared_ptr<void>>& leftBehind() {
    static auto* objects = new std::vector<std::shared_ptr<void>>;
    return *objects;
}

// Takes a reference that is never given back: the deleter does nothing, so the shared pointer
// merely records the address. Later releases by the Director or the pool therefore cannot bring
// the count to zero.
void keepRef(engine::Ref* object) {
    if (object == nullptr) return;
    object->retain();
    leftBehind().emplace_back(object, [](engine::Ref*) {});
}

}  // namespace

void addProcessReset(void (*reset)()) { upperResets().push_back(reset); }

void leaveBehind(std::shared_ptr<void> object) {
    if (object) leftBehind().push_back(std::move(object));
}

void resetProcessState() {
    engine::Director* director = engine::Director::getInstance();
    keepRef(director->getRunningScene());
    keepRef(director->getPendingScene());
    // Textures the game pinned outlive the cache that goes with the Director.
    for (engine::Texture2D* texture : director->getTextureCache()->getTextures()) keepRef(texture);
    for (engine::Ref* object : engine::AutoreleasePool::getInstance()->objects()) keepRef(object);
    for (auto* reset : upperResets()) reset();
    engine::discardGameThreadTasks();

    ss::EffectManager::destroyInstance();
    ss::ResourceManager::destroyInstance();
    engine::SpriteFrameCache::destroyInstance();
    engine::Input::resetStatics();
    engine::ui::TextField::resetStatics();
    engine::Director::destroyInstance();
    engine::AutoreleasePool::destroyInstance();
    engine::UserDefault::destroyInstance();
    engine::FileUtils::destroyInstance();
    engine::AudioEngine::resetStatics();
    engine::Application::setContextAttributes({});
    engine::Device::clearRecords();
    engine::Device::setLanguageOverride(std::nullopt);
    engine::setClock(nullptr);
    engine::setRandomSource(nullptr);
    // Dropped a second time, since the teardown above may itself have queued tasks that would
    // otherwise run in the next test.
    engine::discardGameThreadTasks();
}

}  // namespace kvlma::test
