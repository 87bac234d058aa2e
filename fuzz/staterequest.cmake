varnek_add_fuzzer(staterequest SOURCES ${CMAKE_CURRENT_LIST_DIR}/StateRequestFuzz.cpp)
