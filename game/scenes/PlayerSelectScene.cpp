/*
 * Lets the player choose one of the character classes and stores the choice. init reads the saved
 * class into the static selected_player_class, loads the layout and attaches the touch handlers. A
 * tap on a class button changes only that static value, and showSelection then redraws the
 * markers, picture and texts from it. The select button alone writes the value to the save data
 * and moves on to FirstBootScene.
 */
#include "game/scenes/PlayerSelectScene.h"

#include <string>

#include "engine/base/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/loop/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"
#include "game/core/Define.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/SoundManager.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/core/models/PlayerClassModel.h"
#include "game/scenes/FirstBootScene.h"
#include "game/widgets/TransitionPopup.h"

// Shared by all instances, but init overwrites it from the save, so a choice that was not
// confirmed is gone when the screen opens again.
int PlayerSelectScene::selected_player_class = 0;

namespace {

constexpr float kFadeIn = 0.66f;
constexpr float kFadeOut = 0.1f;
// Distance by which init lowers the description text, once.
constexpr float kDescriptionDrop = 5.0f;
constexpr float kFirstClassFontSize = 22.0f;
constexpr float kOtherClassFontSize = 19.0f;

using TouchType = engine::ui::Widget::TouchEventType;

void setText(engine::Node* parent, const char* name, const std::string& text) {
    // A null parent, a missing child and a child that is not a text all end in the same log line,
    // and the screen carries on without that text.
    auto* label = dynamic_cast<engine::ui::Text*>(parent != nullptr ? parent->getChildByName(name) : nullptr);
    if (label == nullptr) {
        engine::log("PlayerSelectScene: no text %s", name);
        return;
    }
    label->setString(text);
}

void setChildVisible(engine::Node* parent, const std::string& name, bool visible) {
    // Unlike setText, this passes over a missing parent or child without a log line.
    if (parent == nullptr) return;
    if (engine::Node* child = parent->getChildByName(name)) child->setVisible(visible);
}

std::string buttonName(int id) { return "player_select_btn_" + std::to_string(id); }

}  // namespace

engine::Scene* PlayerSelectScene::createScene() {
    engine::Scene* scene = engine::Scene::create();
    // If the layer fails to initialise, the caller still gets a scene, only an empty one.
    if (PlayerSelectScene* layer = create()) scene->addChild(layer);
    return scene;
}

PlayerSelectScene* PlayerSelectScene::create() { return engine::createAndInit<PlayerSelectScene>(); }

// Runs each frame once init has called scheduleUpdate.
void PlayerSelectScene::update(float) { Util::updateNow(); }

bool PlayerSelectScene::init() {
    if (!SceneBaseLayer::init()) return false;
    TimeManager::getInstance()->backKeyAllowed = true;
    Util::setFullScreenBg(this);

    // A stored value outside the four classes (an old or damaged save) opens on the first class, as
    // the battle counts it.
    selected_player_class = SaveDataManager::getInstance()->get(SaveKeys::SELECTED_PLAYER_NUMBER, 0);
    if (selected_player_class < 0 || selected_player_class >= kClassCount) selected_player_class = 0;

    layout = engine::LayoutLoader::createNode("player_select_layer.csb");
    // Returning false here or below makes the whole layer fail, whereas a missing text is only
    // logged.
    if (layout == nullptr) {
        engine::log("PlayerSelectScene: cannot load player_select_layer.csb");
        return false;
    }
    addChild(layout);
    const int lang = Util::getLang();
    setText(layout, "title", Define::PLAYER_SELECT_SCENE_TITLE[lang]);
    setText(layout, "description", Define::PLAYER_SELECT_SCENE_DESCRIPTION[lang]);

    engine::Node* window = layout->getChildByName("window");
    auto* selectButton = dynamic_cast<engine::ui::Widget*>(layout->getChildByName("select_btn"));
    // Checked before anything is attached, because the code below uses both without further tests.
    if (window == nullptr || selectButton == nullptr) {
        engine::log("PlayerSelectScene: player_select_layer.csb lacks window or select_btn");
        return false;
    }

    for (int i = 0; i < kClassCount; ++i) {
        auto* button = dynamic_cast<engine::ui::Widget*>(layout->getChildByName(buttonName(i)));
        if (button == nullptr) {
            engine::log("PlayerSelectScene: no %s", buttonName(i).c_str());
            return false;
        }
        // Must follow the null check; the name comes from the class table, with the button's index
        // as class id.
        setBtnText(button, i);
        changeBtnVisible(button, i == selected_player_class);
        // The index is captured by value, so each button keeps its own class id after the loop has
        // moved on.
        button->addTouchEventListener([this, i](engine::Ref*, TouchType type) {
            if (type != TouchType::ENDED) return;
            // Set before showSelection, which takes the new choice from this static value.
            selected_player_class = i;
            showSelection();
            SoundManager::playOn();
        });
    }

    setText(window, "table_header_0", Define::SELECTED_PLAYER[lang]);
    setText(window, "table_header_1", Define::EFFECT[lang]);
    // Done here and not in changeWindowText: the move is relative, so repeating it with every tap
    // would push the text down another 5 units each time.
    if (engine::Node* data = window->getChildByName("table_data_1"))
        data->setPosition(data->getPosition().x, data->getPosition().y - kDescriptionDrop);
    // Together with the picture loop this gives the window its first state; the button markers
    // were already set in the loop above.
    changeWindowText(window);
    for (int i = 0; i < kClassCount; ++i)
        setChildVisible(window, "player_img" + std::to_string(i), i == selected_player_class);

    setText(selectButton, "select_btn_text", Define::PLAYER_SELECT_SCENE_BUTTON[lang]);
    selectButton->addTouchEventListener([this](engine::Ref*, TouchType type) {
        if (type != TouchType::ENDED) return;
        onTouchedSelectBtn();
        SoundManager::playOn();
    });
    // Comes last, so a failed init leaves no update scheduled.
    scheduleUpdate();
    return true;
}

void PlayerSelectScene::showSelection() {
    engine::Node* window = layout->getChildByName("window");
    // Goes through all classes instead of remembering the previous one: whatever was marked is
    // switched off and the new choice switched on in the same pass.
    for (int j = 0; j < kClassCount; ++j) {
        changeBtnVisible(layout->getChildByName(buttonName(j)), j == selected_player_class);
        setChildVisible(window, "player_img" + std::to_string(j), j == selected_player_class);
    }
    changeWindowText(window);
}

void PlayerSelectScene::setBtnText(engine::Node* button, int classId) {
    const PlayerClassEntity* entity = PlayerClassModel::getInstance()->get(classId);
    // An id without an entry keeps the text that the layout came with.
    if (entity == nullptr) return;
    setText(button, "select_btn_text_0", entity->name);
}

void PlayerSelectScene::changeBtnVisible(engine::Node* button, bool visible) {
    // Background and arrow are switched together, so a button is either fully marked or not at
    // all.
    setChildVisible(button, "selected_bg", visible);
    setChildVisible(button, "selected_arrow", visible);
}

void PlayerSelectScene::changeWindowText(engine::Node* window) {
    const PlayerClassEntity* entity = PlayerClassModel::getInstance()->get(selected_player_class);
    // Without an entry for the class the window keeps its previous texts.
    if (entity == nullptr || window == nullptr) return;
    setText(window, "table_data_0", entity->name);
    auto* description = dynamic_cast<engine::ui::Text*>(window->getChildByName("table_data_1"));
    if (description == nullptr) return;
    description->setString(Util::convertBr(entity->description));
    // Set on every change because all classes share this one text node: going from class 0 to
    // class 2 must bring the size from 22 down to 19.
    description->setFontSize(selected_player_class == 0 ? kFirstClassFontSize : kOtherClassFontSize);
}

void PlayerSelectScene::onTouchedSelectBtn() {
    // Saved before the transition starts, so the choice is already stored when the next scene is
    // built. That scene is created inside the callback, not at the tap.
    SaveDataManager::getInstance()->set(SaveKeys::SELECTED_PLAYER_NUMBER, selected_player_class);
    TransitionPopup::create([] { engine::Director::getInstance()->replaceScene(FirstBootScene::createScene()); },
                            kFadeIn, kFadeOut);
}
