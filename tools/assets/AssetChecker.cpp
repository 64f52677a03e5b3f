/*
 * Finds out, entry by entry, what a manifest asks for that an asset tree does not hold. check()
 * walks the entries in order and hands each to checkEntry(), which resolves names through a Tree
 * and returns either nothing or one message. The Tree lives for one check() call and keeps each
 * parsed sheet, animation file and layout, or its failure text, so many frames in one sheet cost
 * one parse. check() then judges by the wording of a message whether it concerns a whole file or
 * one entry in it, so the texts built in checkEntry() and the tests in check() must change
 * together.
 */
#include "tools/assets/AssetChecker.h"

#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "engine/anim/AnimationData.h"
#include "engine/base/ImageInfo.h"
#include "engine/base/PropertyList.h"
#include "engine/layout/LayoutData.h"
#include "engine/scene/SpriteSheetData.h"

namespace assets {
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string and no error here; the callers pass the bytes
// on to a parser, which decides about them.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The outcome of one parse, kept in the caches below whether it succeeded or failed. Callers test
// data first and read error only when data is empty.
template <typename T>
struct Loaded {
    std::optional<T> data;
    std::string error;  // why it could not be read ("" when it was)
};

// Lookup and parse cache over one source tree. The returned references point into std::map nodes,
// so they stay valid while later names are loaded. Nothing is erased or parsed again, so a file
// changed during the run goes unnoticed.
class Tree {
public:
    explicit Tree(fs::path root) : root_(std::move(root)) {}

    // The file a name resolves to, or empty.
    fs::path resolve(const std::string& name) const {
        for (const auto& folder : searchFolders()) {
            // For "a.png" this tries default/lumaform/a.png, then default/a.png, then
            // default_embedded/a.png. A directory of that name does not count.
            const fs::path candidate = root_ / folder / name;
            if (fs::is_regular_file(candidate)) return candidate;
        }
        return {};
    }

    // A sheet is usable only when its name resolves, its property list parses into sheet data and
    // the texture it names resolves as well.
    const Loaded<engine::SpriteSheetData>& sheet(const std::string& name) {
        auto it = sheets_.find(name);
        if (it != sheets_.end()) return it->second;
        Loaded<engine::SpriteSheetData> loaded;
        const fs::path file = resolve(name);
        if (file.empty()) {
            loaded.error = "missing sheet " + name;
        } else if (auto plist = engine::PropertyList::parse(readAll(file), name, &loaded.error)) {
            loaded.data = engine::SpriteSheetData::parse(*plist, name, &loaded.error);
            // The texture is looked up through the search folders like any other name. Without it
            // the data is dropped, so an entry for a frame of this sheet reports the missing
            // texture instead of passing.
            if (loaded.data && resolve(loaded.data->texturePath()).empty()) {
                loaded.error = "missing texture " + loaded.data->texturePath() + " of " + name;
                loaded.data.reset();
            }
        }
        // Callers hand the error text on as the problem, so a parser that fails without a message
        // still needs one.
        if (!loaded.data && loaded.error.empty()) loaded.error = "unreadable sheet " + name;
        // Failures are cached too, so each entry of a broken sheet gets the identical text, which
        // check() relies on to report it once.
        return sheets_.emplace(name, std::move(loaded)).first->second;
    }

    const Loaded<ss::AnimationFileData>& animationFile(const std::string& name) {
        auto it = animations_.find(name);
        if (it != animations_.end()) return it->second;
        Loaded<ss::AnimationFileData> loaded;
        const fs::path file = resolve(name);
        if (file.empty())
            loaded.error = "missing animation file " + name;
        else
            loaded.data = ss::AnimationFileData::parse(readAll(file), name, &loaded.error);
        return animations_.emplace(name, std::move(loaded)).first->second;
    }

    const Loaded<engine::LayoutData>& layout(const std::string& name) {
        auto it = layouts_.find(name);
        if (it != layouts_.end()) return it->second;
        Loaded<engine::LayoutData> loaded;
        const fs::path file = resolve(name);
        if (file.empty())
            loaded.error = "missing layout " + name;
        else
            loaded.data = engine::LayoutData::parse(readAll(file), name, &loaded.error);
        return layouts_.emplace(name, std::move(loaded)).first->second;
    }

private:
    fs::path root_;
    std::map<std::string, Loaded<engine::SpriteSheetData>> sheets_;
    std::map<std::string, Loaded<ss::AnimationFileData>> animations_;
    std::map<std::string, Loaded<engine::LayoutData>> layouts_;
};

// The node at a path of names below the root ("window/title"): each step a direct child.
const engine::LayoutNodeData* nodeAt(const engine::LayoutNodeData& root, const std::string& path) {
    const engine::LayoutNodeData* node = &root;
    std::istringstream steps(path);
    // Walks "window/title" as "window", then "title". An empty path has no steps and yields the
    // root itself.
    for (std::string step; std::getline(steps, step, '/');) {
        const engine::LayoutNodeData* next = nullptr;
        for (const auto& child : node->children)
            if (child.name == step) {
                // Among children of the same name the first is taken, and no other is tried when a
                // later step fails.
                next = &child;
                break;
            }
        if (!next) return nullptr;
        node = next;
    }
    return node;
}

// Returns nothing when the entry is satisfied, otherwise the problem as text. For a frame,
// animation, node or timeline the error of the containing file comes first, because the inner
// lookup needs parsed data.
std::optional<std::string> checkEntry(const Entry& e, Tree& tree) {
    switch (e.kind) {
        case EntryKind::File:
        case EntryKind::Sound:
            if (tree.resolve(e.path).empty()) return "missing " + std::string(entryKindName(e.kind)) + " " + e.path;
            return std::nullopt;
        case EntryKind::Image: {
            const fs::path file = tree.resolve(e.path);
            if (file.empty()) return "missing image " + e.path;
            std::string error;
            // Existence is not enough for a picture: ImageInfo must accept its bytes, and its
            // message becomes the problem.
            if (!engine::ImageInfo::fromPngBytes(readAll(file), e.path, &error)) return error;
            return std::nullopt;
        }
        case EntryKind::Music:
            // A music entry carries no extension; either format is enough.
            if (tree.resolve(e.path + ".m4a").empty() && tree.resolve(e.path + ".mp3").empty())
                return "missing music " + e.path + " (.m4a or .mp3)";
            return std::nullopt;
        case EntryKind::Sheet: {
            const auto& sheet = tree.sheet(e.path);
            if (!sheet.data) return sheet.error;
            return std::nullopt;
        }
        case EntryKind::Frame: {
            const auto& sheet = tree.sheet(e.path);
            if (!sheet.data) return sheet.error;
            if (!sheet.data->find(e.name)) return "missing frame " + e.name + " in " + e.path;
            return std::nullopt;
        }
        case EntryKind::Anim: {
            const auto& file = tree.animationFile(e.path);
            if (!file.data) return file.error;
            const ss::AnimationData* animation = file.data->findAnimation(e.name);
            if (!animation) return "missing animation " + e.name + " in " + e.path;
            // User data the game acts on ("userdata=30:1,45:2"): each integer must be there.
            std::istringstream keys(e.attr("userdata"));
            for (std::string key; std::getline(keys, key, ',');) {
                const auto colon = key.find(':');
                // Only the integer after the colon is compared, not the frame: "30:1" is met by
                // user data with integer 1 at any frame. A key without a colon is taken as the
                // integer itself.
                const int integer = std::stoi(colon == std::string::npos ? key : key.substr(colon + 1));
                bool found = false;
                for (const auto& u : animation->userData) found = found || u.integer == integer;
                if (!found)
                    return "animation " + e.name + " in " + e.path + " has no user data " + std::to_string(integer);
            }
            return std::nullopt;
        }
        case EntryKind::Layout: {
            const auto& layout = tree.layout(e.path);
            if (!layout.data) return layout.error;
            return std::nullopt;
        }
        case EntryKind::Node: {
            const auto& layout = tree.layout(e.path);
            if (!layout.data) return layout.error;
            const engine::LayoutNodeData* node = nodeAt(layout.data->root, e.name);
            if (!node) return "missing node " + e.name + " in " + e.path;
            const std::string type = e.attr("type");
            // An entry without type= accepts a node of any type.
            if (!type.empty() && type != engine::layoutNodeTypeName(node->type))
                return "node " + e.name + " in " + e.path + " is a " + engine::layoutNodeTypeName(node->type) +
                       ", not a " + type;
            return std::nullopt;
        }
        case EntryKind::Timeline: {
            const auto& layout = tree.layout(e.path);
            if (!layout.data) return layout.error;
            if (!layout.data->timeline) return "layout " + e.path + " has no timeline";
            return std::nullopt;
        }
    }
    // Each case above returns, so only a value outside those cases gets here.
    return std::nullopt;
}

}  // namespace

const std::vector<std::string>& searchFolders() {
    static const std::vector<std::string> folders = {"default/lumaform", "default", "default_embedded"};
    return folders;
}

// Problems come out in manifest order; an empty result means that no entry had one.
std::vector<Problem> check(const Manifest& manifest, const fs::path& assetRoot) {
    Tree tree(assetRoot);
    std::vector<Problem> problems;
    std::map<std::string, bool> reported;  // one line per broken file, not one per entry in it
    for (const auto& entry : manifest.entries) {
        auto what = checkEntry(entry, tree);
        if (!what) continue;
        // A missing or broken file is reported once, not once per frame, animation or node in it.
        auto startsWith = [&](const char* prefix) { return what->rfind(prefix, 0) == 0; };
        // Entry-level texts name one frame, node or animation, and each of them is kept. "missing
        // animation file x" shares its first words with "missing animation walk in x", so it is
        // excluded explicitly and counts as file-level.
        const bool entryLevel = startsWith("missing frame ") || startsWith("missing node ") ||
                                (startsWith("missing animation ") && !startsWith("missing animation file")) ||
                                what->find(" has no user data ") != std::string::npos ||
                                what->find(", not a ") != std::string::npos;
        const bool fileLevel = !entryLevel;
        // emplace() gives false for a text already seen. Three frames in a missing p.plist produce
        // "missing sheet p.plist" three times; the first is kept, with the origin of the entry
        // that met it first.
        if (fileLevel && !reported.emplace(*what, true).second) continue;
        problems.push_back({entry.origin, *what});
    }
    return problems;
}

}  // namespace assets
