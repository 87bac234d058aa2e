# Picture decode throughput against stb_image and libpng, and the common
# conversions.
varnek_add_bench(bench-imaging SOURCES ${CMAKE_CURRENT_LIST_DIR}/ImagingBench.cpp LIBS PNG::PNG)
