varnek_add_fuzzer(font SOURCES ${CMAKE_CURRENT_LIST_DIR}/FontFuzz.cpp LIBS gfxdrv_core)
