// The input contract's key codes (framework/plugins/KeyCodes.h) of the
// system's keyboard messages: the scan code in bits 16..23 of the message's
// lParam, with 0x80 added when bit 24 marks a key of the extended block.
#pragma once

#include <cstdint>

// The key code of a WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN or WM_SYSKEYUP
// message; 0 for keys the contract has no code for.
int ScanCodeFromKeyMessage(unsigned virtualKey, uintptr_t lParam);
