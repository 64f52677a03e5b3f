#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Node.h"

namespace engine {
class Texture2D;
}

// Loads a list of image files into the Director's texture cache in the background and calls its
// completion callback once every file has been answered (a file that fails counts as answered).
// Add it to a running scene: the completion comes from its per-frame update, after which it
// removes itself. The textures it received stay pinned for the rest of the run (it keeps one
// reference on each and never gives them back), so a purge of the cache cannot drop them.
//
// A loader that goes away before all answers came (its scene was replaced) is never called back:
// its answers find it gone and do nothing; other requesters of the same files are not disturbed.
class TextureLoader : public engine::Node {
public:
    [[nodiscard]] static TextureLoader* create(const std::vector<std::string>& fileNames,
                                               std::function<void()> doneCallback);
    ~TextureLoader() override;

    [[nodiscard]] bool init() override;
    // Asks the texture cache for every name, in order, and schedules the update.
    [[nodiscard]] virtual bool init(const std::vector<std::string>& fileNames, std::function<void()> doneCallback);
    void update(float dt) override;

    int getLoadedCount() const { return loadedCount; }
    const std::vector<engine::Texture2D*>& getTextures() const { return textures; }

protected:
    TextureLoader() = default;

private:
    void onAnswer(const std::string& fileName, engine::Texture2D* texture);

    std::vector<std::string> fileNames;
    std::function<void()> doneCallback;
    std::vector<engine::Texture2D*> textures;
    int loadedCount = 0;
    // Lives exactly as long as the loader; the cache's answers hold it weakly.
    std::shared_ptr<TextureLoader*> alive;
};
