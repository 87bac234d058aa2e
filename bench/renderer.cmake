varnek_add_bench(bench-renderer SOURCES ${CMAKE_CURRENT_LIST_DIR}/RendererBench.cpp LIBS gfxdrv_core glgfxdrv_core)
