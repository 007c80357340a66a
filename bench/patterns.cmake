# The import screen with a 100,000-row file: the longest block of the event loop.
add_executable(bench-import-screen patterns/bench_import_screen.cpp)
target_link_libraries(bench-import-screen PRIVATE App Qt6::Test)
target_include_directories(bench-import-screen PRIVATE ${PROJECT_SOURCE_DIR}/tests)
