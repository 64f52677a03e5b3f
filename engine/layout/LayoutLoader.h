#pragma once

#include <string>

#include "engine/layout/LayoutData.h"

// Builds node trees from our layout files (docs/layout-format.md), found through the search paths
// under the names the game asks for ("lumaform/setting.csb", "orbit_player/player_0_0_0.csb").
//
// Each layout node becomes the engine class of its type: node → Node, sprite → Sprite, button →
// ui::Button, text → ui::Text, textField → ui::TextField, image → ui::ImageView, loadingBar →
// ui::LoadingBar, panel → ui::Layout, scrollView → ui::ScrollView (children into its inner
// container), pageView → ui::PageView (panel children become its pages), listView → ui::ListView
// (widget children become its items), checkBox → ui::CheckBox; with its name, geometry, visibility,
// opacity, colour, cascading, local z, tag, widget properties, layout parameter and children in
// file order. Frame names resolve in the sprite-frame cache, after the sheets the layout lists have
// been added to it. The tree comes back autoreleased, not yet in any scene.
//
// A file that is missing or broken logs the reason and gives nullptr. A sheet that cannot be loaded,
// or a frame that is not in the cache, is logged and leaves that image empty.
namespace engine {

class Node;
class TimelineAction;

class LayoutLoader {
public:
    [[nodiscard]] static Node* createNode(const std::string& filename);
    // The timeline of the file as an action to run on the node createNode built from it; nullptr
    // (and a log line) when the file is missing, broken or has no timeline.
    [[nodiscard]] static TimelineAction* createTimeline(const std::string& filename);

    // The same from a parsed layout.
    [[nodiscard]] static Node* createNode(const LayoutData& data);
};

}  // namespace engine
