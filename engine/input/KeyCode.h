#pragma once

// Key codes of the keyboard events. The device's back key is code 6.
namespace engine {

enum class KeyCode : int {
    None = 0,
    Back = 6,
    Menu = 15,
    Enter = 35,
    Space = 59,
};

}  // namespace engine
