#include "framework/GlobalAllocator.h"

#include <cstdlib>

// TODO(memory): take the nodes from GlobalAlloc(GMEM_FIXED) once the
// platform's global heap is in.
void* GlobalNodeAlloc(size_t bytes) { return std::malloc(bytes); }
void GlobalNodeFree(void* node) { std::free(node); }
