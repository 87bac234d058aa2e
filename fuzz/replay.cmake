varnek_add_fuzzer(replay SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReplayFuzz.cpp LIBS quorrel_formats)
