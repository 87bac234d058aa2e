/*
 * Expands the header's function list twice, once to define a null pointer under each name and once
 * to fill it from the current context, so a function added to the list is both defined and loaded.
 * WglContext::Create runs the load after making its context current, which wglGetProcAddress
 * needs.
 */
#include "drivers/glgfxdrv/GlFunctions.h"

#include "framework/Log.h"

#define VARNEK_GL_DEFINE(type, name) type name = nullptr;
VARNEK_GL_FUNCTIONS(VARNEK_GL_DEFINE)
#undef VARNEK_GL_DEFINE

namespace {

// wglGetProcAddress answers some drivers' misses with small numbers or -1
// rather than null.
PROC Find(const char* name)
{
    PROC found = wglGetProcAddress(name);
    const intptr_t value = reinterpret_cast<intptr_t>(found);
    // The signed range takes in -1, null and 1 to 3 at once, leaving the caller a plain null
    // check.
    return value >= -1 && value <= 3 ? nullptr : found;
}

} // namespace

bool LoadGlFunctions()
{
    bool complete = true;
#define VARNEK_GL_LOAD(type, name)                                                                                    \
    name = reinterpret_cast<type>(reinterpret_cast<void (*)()>(Find(#name)));                                        \
    if (name == nullptr && complete) {                                                                                \
        LogError("GlDriver: the OpenGL driver lacks %s", #name);                                                      \
        complete = false;                                                                                             \
    }
    // After a first miss the remaining names are still looked up, but not logged.
    VARNEK_GL_FUNCTIONS(VARNEK_GL_LOAD)
#undef VARNEK_GL_LOAD
    return complete;
}
