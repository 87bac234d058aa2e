/*
 * Checks with one table how a path is normalised for messages and when a library name gets its
 * second spelling.
 */
#include "framework/MessagePath.h"

#include <gtest/gtest.h>

TEST(MessagePath, OneSeparatorAndBothLibraryNames)
{
    struct Case {
        const char* given;
        const char* path;    // MessagePath
        const char* library; // MessageLibraryName
    };
    // A backslash becomes a slash, and only a ".dll" ending, in either case, adds the ".so" name:
    // "plugins\GFXDRV.DLL" gives "plugins/GFXDRV.DLL (plugins/GFXDRV.so)". "dll" without its dot
    // stays as it is.
    const Case cases[] = {
        {"/opt/q/bin/data\\egg.t3d", "/opt/q/bin/data/egg.t3d", "/opt/q/bin/data/egg.t3d"},
        {"gfxdrv.dll", "gfxdrv.dll", "gfxdrv.dll (gfxdrv.so)"},
        {"plugins\\GFXDRV.DLL", "plugins/GFXDRV.DLL", "plugins/GFXDRV.DLL (plugins/GFXDRV.so)"},
        {"./audiodrv.so", "./audiodrv.so", "./audiodrv.so"},
        {".dll", ".dll", ".dll (.so)"},
        {"dll", "dll", "dll"},
        {"gfxdrv.dlx", "gfxdrv.dlx", "gfxdrv.dlx"},
        {"", "", ""},
        {nullptr, "(null)", "(null)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given ? c.given : "null");
        EXPECT_EQ(MessagePath(c.given), c.path);
        EXPECT_EQ(MessageLibraryName(c.given), c.library);
    }
}
