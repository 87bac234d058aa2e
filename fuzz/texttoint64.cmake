varnek_add_fuzzer(texttoint64 SOURCES ${CMAKE_CURRENT_LIST_DIR}/TextToInt64Fuzz.cpp)
