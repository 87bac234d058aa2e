/*
 * Gets node memory as fixed global blocks, whose handle is the pointer itself.
 */
#include "framework/GlobalAllocator.h"

#include "platform/Win32Memory.h"

void* GlobalNodeAlloc(size_t bytes)
{
    return GlobalAlloc(GMEM_FIXED, bytes);
}
void GlobalNodeFree(void* node)
{
    GlobalFree(node);
}
