# The timeline grid: a week of 3,000 programmes painted in full, and again after one changes.
add_executable(bench-timeline timeline/bench_timeline.cpp)
target_link_libraries(bench-timeline PRIVATE App)
