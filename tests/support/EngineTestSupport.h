/*
 * Runs a scene for engine tests, steps the director by hand and records node lifecycle calls as
 * text. Nodes given the same list write into one sequence, so a test can compare the order of
 * calls across a whole tree.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/loop/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace kvlma::test {

constexpr float kFrame = 1.0f / 30.0f;

// Runs a fresh scene with one layer (its second child) and returns the layer.
inline engine::Layer* runSceneWithLayer() {
    auto* scene = engine::Scene::create();
    auto* layer = engine::Layer::create();
    scene->addChild(layer);
    engine::Director::getInstance()->runWithScene(scene);
    return layer;
}

inline void stepFrames(int count, float dt = kFrame) {
    for (int i = 0; i < count; ++i) engine::Director::getInstance()->stepFrame(dt);
}

// A node that records its lifecycle calls into a shared list.
class RecordingNode : public engine::Node {
public:
    static RecordingNode* create(std::vector<std::string>* log, std::string name) {
        auto* node = new RecordingNode(log, std::move(name));
        // The autorelease pool takes over the new reference, so a test that needs the node for
        // longer must give it a parent.
        node->autorelease();
        return node;
    }
    // The list must outlive the node. This body runs before Node's destructor, so whatever that
    // logs comes later.
    ~RecordingNode() override { log_->push_back(label_ + ".destroyed"); }
    void onEnter() override {
        // The base call comes first in these overrides, so lines logged during it stand before
        // this node's own.
        Node::onEnter();
        log_->push_back(label_ + ".enter");
    }
    void onExit() override {
        Node::onExit();
        log_->push_back(label_ + ".exit");
    }
    void cleanup() override {
        Node::cleanup();
        log_->push_back(label_ + ".cleanup");
    }

private:
    RecordingNode(std::vector<std::string>* log, std::string name) : log_(log), label_(std::move(name)) {}
    std::vector<std::string>* log_;
    std::string label_;
};

}  // namespace kvlma::test
