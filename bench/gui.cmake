varnek_add_bench(bench-gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/GuiBench.cpp)
target_include_directories(bench-gui PRIVATE ${CMAKE_SOURCE_DIR}/tests)
