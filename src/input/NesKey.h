#pragma once
#include <cstdint>

// The ten logical keys: the controller's buttons in its serial order, then quit and screenshot.
enum NesKey : uint8_t {
    NES_KEY_A = 1,
    NES_KEY_B = 2,
    NES_KEY_SELECT = 3,
    NES_KEY_START = 4,
    NES_KEY_UP = 5,
    NES_KEY_DOWN = 6,
    NES_KEY_LEFT = 7,
    NES_KEY_RIGHT = 8,
    NES_KEY_QUIT = 9,
    NES_KEY_SCREENSHOT = 10,
};
