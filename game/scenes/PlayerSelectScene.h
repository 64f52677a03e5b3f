#pragma once

#include "game/scenes/SceneBaseLayer.h"

namespace engine {
class Scene;
}

// The class selection after a prestige: the player picks one of the four soldier classes (rows 0 to
// 3 of player_class_effect), sees its name and effect in the window and confirms with the sortie
// button, which stores the class under "selected_player_number" and moves on to the first-boot
// scene behind a fade to black.
class PlayerSelectScene : public SceneBaseLayer {
public:
    static constexpr int kClassCount = 4;

    // A scene holding a new class selection (no layer when it cannot be built).
    [[nodiscard]] static engine::Scene* createScene();
    [[nodiscard]] static PlayerSelectScene* create();

    [[nodiscard]] bool init() override;
    // Keeps the cached clock current (a move to the background stores the true time).
    void update(float dt) override;

    // The class button's "select_btn_text_0" shows the class's name.
    static void setBtnText(engine::Node* button, int classId);
    // Shows or hides the button's highlight ("selected_bg" and "selected_arrow").
    static void changeBtnVisible(engine::Node* button, bool visible);
    // The window's "table_data_0" and "table_data_1" show the chosen class's name and description.
    static void changeWindowText(engine::Node* window);
    // Stores the chosen class and leaves for the first-boot scene.
    void onTouchedSelectBtn();

    // The class currently chosen on the screen, 0 … 3.
    static int selected_player_class;

    engine::Node* getLayout() const { return layout; }

private:
    // Highlights button and picture of the chosen class only.
    void showSelection();

    engine::Node* layout = nullptr;
};
