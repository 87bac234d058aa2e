varnek_add_bench(bench-files SOURCES ${CMAKE_CURRENT_LIST_DIR}/FilesBench.cpp LIBS quorrel_core)
