varnek_add_bench(bench-platform SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlatformBench.cpp)
