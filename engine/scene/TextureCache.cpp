/*
 * Maps resolved image paths to textures and holds one reference on each until the cache is
 * destroyed. Asynchronous requests wait in a queue, and processAsyncAnswers later serves them
 * through the same addImage that direct callers use, so both share the table, the logging and the
 * test failures.
 */
#include "engine/scene/TextureCache.h"

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/Loop.h"
#include "engine/scene/Texture2D.h"

namespace engine {

std::string TextureCache::keyOf(const std::string& filename) {
    std::string path = FileUtils::getInstance()->fullPathForFilename(filename);
    return path.empty() ? filename : path;
}

bool TextureCache::failsForTesting(const std::string& filename, const std::string& key) const {
    return failing_.count(filename) > 0 || failing_.count(key) > 0;
}

TextureCache::~TextureCache() {
    for (auto& [key, texture] : textures_) texture->release();
}

Texture2D* TextureCache::addImage(const std::string& filename) {
    const std::string key = keyOf(filename);
    // Checked before the table, so a failure set by a test also hides a texture that is already
    // loaded.
    if (failsForTesting(filename, key)) {
        log("TextureCache: %s: cannot be loaded", filename.c_str());
        return nullptr;
    }
    if (auto it = textures_.find(key); it != textures_.end()) return it->second;
    std::string error;
    Texture2D* texture = Texture2D::createWithFile(key, &error);
    if (!texture) {
        log("TextureCache: %s", error.c_str());
        return nullptr;
    }
    texture->retain();  // the cache's own reference, kept until the process ends
    textures_[key] = texture;
    return texture;
}

Texture2D* TextureCache::getTextureForKey(const std::string& filename) const {
    auto it = textures_.find(keyOf(filename));
    return it == textures_.end() ? nullptr : it->second;
}

void TextureCache::addImageAsync(const std::string& filename, AsyncCallback callback) {
    Loop* director = Loop::get();
    // The frame counter and whether a frame is running are recorded now, because they decide when
    // the answer is due.
    pending_.push_back(
        {filename, keyOf(filename), std::move(callback), director->getTotalFrames(), director->isInFrame()});
}

void TextureCache::unbindImageAsync(const std::string& filename) {
    const std::string key = keyOf(filename);
    std::erase_if(pending_, [&](const Request& r) { return r.filename == filename || r.key == key; });
}

void TextureCache::unbindAllImageAsync() { pending_.clear(); }

void TextureCache::processAsyncAnswers() {
    const std::uint64_t frame = Loop::get()->getTotalFrames();
    // A callback may ask for more (answered next frame) or unbind pending requests.
    while (!pending_.empty()) {
        const Request& front = pending_.front();
        // With the counter at 7, a request made inside the frame waits for 8; one made between
        // frames can be answered while it is still 7.
        const bool due = front.frame < frame || (!front.inFrame && front.frame <= frame);
        if (!due) break;
        // Taken off the queue before the callback runs, because the callback may clear or extend
        // the queue.
        Request request = std::move(pending_.front());
        pending_.pop_front();
        Texture2D* texture = addImage(request.filename);
        if (request.callback) request.callback(texture);
    }
}

void TextureCache::setLoadFailureForTesting(const std::string& filename, bool fail) {
    if (fail) {
        failing_.insert(filename);
        // Both forms are stored so that another name resolving to the same path fails too.
        failing_.insert(keyOf(filename));
    } else {
        failing_.erase(filename);
        failing_.erase(keyOf(filename));
    }
}

}  // namespace engine
