#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "engine/input/Input.h"
#include "engine/loop/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Widget.h"
#include "game/online/Http.h"
#include "tests/support/EngineTestSupport.h"

namespace scenetest {

using kvlma::test::kFrame;

// The centre of the node on the screen.
inline engine::Vec2 centreOf(const engine::Node* node) {
    const engine::Size& size = node->getContentSize();
    return node->convertToWorldSpace({size.width / 2, size.height / 2});
}

// A finger put down and lifted on the node's centre.
inline void tapOn(const engine::Node* node, int touchId = 1) { engine::Input::tap(touchId, centreOf(node)); }

// The first node of class T in the tree below root (root included), depth first.
template <typename T>
T* findNode(engine::Node* root) {
    if (root == nullptr) return nullptr;
    if (auto* found = dynamic_cast<T*>(root)) return found;
    for (engine::Node* child : root->getChildren())
        if (T* found = findNode<T>(child)) return found;
    return nullptr;
}

template <typename T>
int countNodes(engine::Node* root) {
    if (root == nullptr) return 0;
    int count = dynamic_cast<T*>(root) != nullptr ? 1 : 0;
    for (engine::Node* child : root->getChildren()) count += countNodes<T>(child);
    return count;
}

template <typename T>
T* findInRunningScene() {
    return findNode<T>(engine::Director::getInstance()->getRunningScene());
}

// The settings layout's placeholder buttons share one spot: spreads the window's widgets over a grid
// of 120 x 70 cells so that each can be touched on its own.
inline void spreadWidgets(engine::Node* window) {
    int cell = 0;
    for (engine::Node* child : window->getChildren()) {
        if (dynamic_cast<engine::ui::Widget*>(child) == nullptr) continue;
        child->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
        child->setPosition(static_cast<float>(cell % 4) * 120.0f, 100.0f + static_cast<float>(cell / 4) * 70.0f);
        ++cell;
    }
}

// Taps the field, which attaches the keyboard, and types the text after what is there.
inline void typeInto(engine::Node* field, const std::string& text) {
    auto* textField = dynamic_cast<engine::ui::TextField*>(field);
    ASSERT_NE(textField, nullptr);
    tapOn(textField);
    ASSERT_EQ(engine::ui::TextField::getAttached(), textField);
    textField->insertText(text);
}

// Frames of 1/30 s, letting transfers land before each, until the condition holds or `frames` ran.
inline bool stepUntil(const std::function<bool()>& condition, int frames = 600) {
    for (int i = 0; i < frames; ++i) {
        if (condition()) return true;
        static_cast<void>(mlt::Http::waitForIdle(std::chrono::milliseconds(20)));  // a short pause at most
        engine::Director::getInstance()->stepFrame(kFrame);
    }
    return condition();
}

}  // namespace scenetest
