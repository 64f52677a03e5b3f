/*
 * Offers a node to the living world first and to the running scene second; the locked pointer
 * keeps the world alive throughout addNode.
 */
#include "game/core/Placement.h"

#include "engine/scene/Node.h"
#include "game/core/Util.h"

PlacementHost::Where PlacementHost::place(engine::Node* node, int depth) {
    if (std::shared_ptr<PlacementHost> world = getInstance().lock()) {
        world->addNode(node, depth);
        return Where::World;
    }
    if (engine::Node* layer = Util::getRunningSceneLayer()) {
        layer->addChild(node, depth);
        return Where::Scene;
    }
    return Where::Nowhere;
}
