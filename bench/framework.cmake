varnek_add_bench(bench-framework SOURCES ${CMAKE_CURRENT_LIST_DIR}/FrameworkBench.cpp)
