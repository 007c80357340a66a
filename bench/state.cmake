# bench-watch: a burst of change events into a workspace over a fake API.
add_executable(bench-watch state/bench_watch.cpp)
target_include_directories(bench-watch PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(bench-watch PRIVATE App)
