varnek_add_fuzzer(mesh SOURCES ${CMAKE_CURRENT_LIST_DIR}/MeshFuzz.cpp LIBS quorrel_formats)
