# The channels screen over 20,000 channels: a search keystroke and a re-sort, each up to
# the repainted table.
add_executable(bench-channels channels/bench_channels.cpp)
target_link_libraries(bench-channels PRIVATE App)
target_include_directories(bench-channels PRIVATE ${PROJECT_SOURCE_DIR}/tests)
