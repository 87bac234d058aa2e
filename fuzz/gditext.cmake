varnek_add_fuzzer(gditext SOURCES ${CMAKE_CURRENT_LIST_DIR}/GdiTextFuzz.cpp)
