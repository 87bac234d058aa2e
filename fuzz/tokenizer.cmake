varnek_add_fuzzer(tokenizer SOURCES ${CMAKE_CURRENT_LIST_DIR}/TokenizerFuzz.cpp)
