// Keyboard scan codes the game reads.
#pragma once

enum GameKey : int {
    kKeyEscape = 1,
    kKeyP = 25,
    kKeyN = 49,
    kKeySpace = 57,
    kKeyF3 = 61,
    kKeyLeft = 203,
    kKeyRight = 205,
};
