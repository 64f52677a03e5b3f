/*
 * Requests a list of images from the texture cache and waits in its per-frame update until the
 * answers are complete. Each request holds only a weak pointer to `alive`, so an answer reaches
 * onAnswer only while the loader exists. onAnswer counts, update() compares the count with the
 * list, and then the callback runs and the loader leaves its parent.
 */
#include "game/core/TextureLoader.h"

#include "engine/base/Log.h"
#include "engine/loop/Director.h"
#include "engine/scene/Texture2D.h"
#include "engine/scene/TextureCache.h"

TextureLoader* TextureLoader::create(const std::vector<std::string>& fileNames, std::function<void()> doneCallback) {
    auto* loader = new TextureLoader();
    if (!loader->init()) {
        delete loader;
        return nullptr;
    }
    loader->autorelease();
    // The loader is already in the autorelease pool here, so a failure needs no delete.
    return loader->init(fileNames, std::move(doneCallback)) ? loader : nullptr;
}

// The pinned textures are not released here: they stay for the rest of the run.
TextureLoader::~TextureLoader() = default;

bool TextureLoader::init() { return engine::Node::init(); }

bool TextureLoader::init(const std::vector<std::string>& names, std::function<void()> callback) {
    if (!engine::Node::init()) return false;
    fileNames = names;
    doneCallback = std::move(callback);
    // Has to exist before the requests, which copy a weak pointer from it.
    alive = std::make_shared<TextureLoader*>(this);

    engine::TextureCache* cache = engine::Director::getInstance()->getTextureCache();
    const std::weak_ptr<TextureLoader*> self = alive;
    for (const std::string& name : fileNames) {
        cache->addImageAsync(name, [self, name](engine::Texture2D* texture) {
            if (const auto loader = self.lock()) (*loader)->onAnswer(name, texture);
        });
    }
    scheduleUpdate();
    return true;
}

void TextureLoader::onAnswer(const std::string& fileName, engine::Texture2D* texture) {
    engine::log("%s loaded", fileName.c_str());
    if (texture) {
        texture->retain();
        textures.push_back(texture);
    }
    ++loadedCount;
}

void TextureLoader::update(float) {
    // An empty list matches at once, so the callback comes with the first update.
    if (static_cast<std::size_t>(loadedCount) != fileNames.size()) return;
    // Once: the removal ends this update.
    unscheduleUpdate();
    if (doneCallback) doneCallback();
    removeFromParentAndCleanup(true);
}
