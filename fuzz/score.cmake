varnek_add_fuzzer(score SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScoreFuzz.cpp LIBS quorrel_formats)
