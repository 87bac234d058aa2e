varnek_add_bench(bench-assets SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AssetGenBench.cpp LIBS assetgen)
