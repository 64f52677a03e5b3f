#pragma once

#include <functional>
#include <memory>

namespace engine {
class Node;
}

// Where dialogs, popups and effects are shown: in the battle world while one lives (it puts them
// into its battle layer at the depth), otherwise in the running scene's layer at the same depth.
// The battle world registers itself here while it lives, so that the widgets need not know it; it
// also runs the popups that wait for their turn (its deferred UI-action queue, one per frame).
class PlacementHost {
public:
    enum class Where { World, Scene, Nowhere };

    virtual ~PlacementHost() = default;
    virtual void addNode(engine::Node* node, int depth) = 0;
    virtual void queueUiAction(std::function<void()> action) = 0;

    static std::weak_ptr<PlacementHost> getInstance() { return slot(); }
    static void setInstance(std::weak_ptr<PlacementHost> host) { slot() = std::move(host); }

    // Adds the node to the registered world, or else to the running scene's layer; with neither
    // it stays where it is and Nowhere is returned.
    static Where place(engine::Node* node, int depth);

private:
    static std::weak_ptr<PlacementHost>& slot() {
        static std::weak_ptr<PlacementHost> instance;
        return instance;
    }
};
