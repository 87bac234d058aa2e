// Key codes of the system's keyboard messages: the scan code bits of lParam
// with the extended-key bit, Pause and Num Lock told apart by their virtual
// keys, and keys the contract has no code for give 0.
#include "drivers/ctrldrv/MessageScanCodes.h"

#include "framework/plugins/KeyCodes.h"

#include <gtest/gtest.h>

namespace {

uintptr_t KeyLParam(unsigned scan, bool extended, bool repeat = false)
{
    return 1u | uintptr_t(scan) << 16 | (extended ? uintptr_t(1) << 24 : 0) | (repeat ? uintptr_t(1) << 30 : 0);
}

} // namespace

TEST(MessageScanCodes, ScanBitsAndExtendedBitGiveTheContractsCodes)
{
    struct Case {
        unsigned virtualKey;
        unsigned scan;
        bool extended;
        int code;
    };
    const Case cases[] = {
        {0x25, 0x4B, true, kKeyLeft},        {0x27, 0x4D, true, kKeyRight},
        {0x25, 0x4B, false, kKeyPadLeft},    {0x20, 0x39, false, kKeySpace},
        {0x1B, 0x01, false, kKeyEscape},     {0x72, 0x3D, false, kKeyF3},
        {0x7A, 0x57, false, kKeyF11},        {0x0D, 0x1C, false, kKeyEnter},
        {0x0D, 0x1C, true, kKeyPadEnter},    {0x11, 0x1D, true, kKeyRightControl},
        {0x12, 0x38, true, kKeyRightAlt},    {0xA1, 0x36, false, kKeyRightShift},
        {0x13, 0x45, false, kKeyPause},      {0x13, 0x1D, false, kKeyPause},
        {0x90, 0x45, true, kKeyNumLock},     {0x2C, 0x37, true, kKeyPrintScreen},
        {0x6F, 0x35, true, kKeyPadDivide},   {0x92, 0x59, false, kKeyPadEquals},
        {0x5B, 0x5B, true, kKeyLeftSystem},  {0x41, 0x1E, false, kKeyA},
        // Scan codes the contract does not know.
        {0xFF, 0x00, false, 0},              {0xFF, 0x7E, false, 0},
        {0xFF, 0x20, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vk " << c.virtualKey << " scan " << c.scan << " ext " << c.extended);
        EXPECT_EQ(ScanCodeFromKeyMessage(c.virtualKey, KeyLParam(c.scan, c.extended)), c.code);
    }
    // The repeat and release bits do not change the key.
    EXPECT_EQ(ScanCodeFromKeyMessage(0x25, KeyLParam(0x4B, true, true) | uintptr_t(1) << 31), kKeyLeft);
}
