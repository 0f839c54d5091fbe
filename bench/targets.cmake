# Benchmarks of this folder; bench/CMakeLists.txt defines quillon_bench() and includes this file.

# One frame tick of the synthetic classroom (synthetic_scene.cpp is shared with
# tests/platform/steady_state_alloc_test).
quillon_bench(NAME frame_tick SOURCES frame_tick_bench.cpp synthetic_scene.cpp LIBS platform)
quillon_bench(NAME classroom_tick SOURCES classroom_tick_bench.cpp LIBS scenes)
# One answer's line in a class's results file, as the round takes it.
quillon_bench(NAME results_write SOURCES results_write_bench.cpp LIBS quillon_class)
