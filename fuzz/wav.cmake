varnek_add_fuzzer(wav SOURCES ${CMAKE_CURRENT_LIST_DIR}/WavFuzz.cpp LIBS audiodrv_core)
