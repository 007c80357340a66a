# The review screen with 2,000 pending revisions and a diff of 3,000 changed programmes:
# the first paint of the expanded diff and every frame of scrolling it.
add_executable(bench-review review/bench_review.cpp)
target_link_libraries(bench-review PRIVATE App)
target_include_directories(bench-review PRIVATE ${PROJECT_SOURCE_DIR}/tests)
