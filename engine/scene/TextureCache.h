#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// The texture cache of the Director (Director::getTextureCache()). Textures are keyed by their
// resolved path and kept, with one reference of the cache's own, until the process ends.
//
// Loading reads only the PNG header (nothing is decoded), so it is done on the game thread. An
// asynchronous request is answered by the cache's frame step, which the Director runs every frame
// (also while the loop is paused, like the other answers from outside):
//   - a request made during frame k is answered in frame k + 1, one made between frames in the
//     next frame: never from inside the call, never in the frame that asked;
//   - answers come in request order, one per request: a file asked for twice is answered twice,
//     with the same texture;
//   - a file that cannot be loaded is answered with nullptr (and a log line);
//   - unbindImageAsync drops the answers still pending for a file, so a requester that goes away
//     is never called.
namespace engine {

class Texture2D;

class TextureCache {
public:
    using AsyncCallback = std::function<void(Texture2D* texture)>;

    TextureCache() = default;
    ~TextureCache();  // gives back the cache's reference on every texture
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The texture of an image file found through the search paths, loaded on first use; nullptr
    // (and a log line) when the file is missing, no PNG, or made to fail by a test.
    Texture2D* addImage(const std::string& filename);
    // A texture already in the cache; nullptr otherwise.
    Texture2D* getTextureForKey(const std::string& filename) const;
    std::size_t getTextureCount() const { return textures_.size(); }
    // Every texture in the cache, in key order.
    std::vector<Texture2D*> getTextures() const {
        std::vector<Texture2D*> all;
        for (const auto& [key, texture] : textures_) all.push_back(texture);
        return all;
    }

    // Asks for the texture of a file; `callback` gets it (or nullptr) on the game thread in a later
    // frame, see above. A request without a callback still loads the texture.
    void addImageAsync(const std::string& filename, AsyncCallback callback);
    // Drops every pending answer for the file (given as it was requested, or any name resolving to
    // the same path).
    void unbindImageAsync(const std::string& filename);
    void unbindAllImageAsync();
    std::size_t getPendingAsyncCount() const { return pending_.size(); }

    // The frame step: answers every request that is due, in request order. The Director calls it.
    void processAsyncAnswers();

    // Test hook: loading the file (as named, or any name resolving to the same path) fails while set.
    void setLoadFailureForTesting(const std::string& filename, bool fail);

private:
    struct Request {
        std::string filename;
        std::string key;
        AsyncCallback callback;
        std::uint64_t frame;  // Director frame counter at the request
        bool inFrame;         // made during that frame
    };

    // The resolved path, or the name itself when nothing resolves.
    static std::string keyOf(const std::string& filename);
    bool failsForTesting(const std::string& filename, const std::string& key) const;

    std::map<std::string, Texture2D*> textures_;
    std::deque<Request> pending_;
    std::set<std::string> failing_;
};

}  // namespace engine
