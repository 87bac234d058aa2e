varnek_add_bench(bench-simulation SOURCES ${CMAKE_CURRENT_LIST_DIR}/SimulationBench.cpp LIBS quorrel_core)
