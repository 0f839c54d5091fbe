# Benchmarks of this folder; bench/CMakeLists.txt defines quillon_bench() and includes this file.

# One frame tick of the synthetic classroom (synthetic_scene.cpp is shared with
# tests/platform/steady_state_alloc_test).
quillon_bench(NAME frame_tick SOURCES frame_tick_bench.cpp synthetic_scene.cpp LIBS platform)
quillon_bench(NAME classroom_tick SOURCES classroom_tick_bench.cpp LIBS scenes)
