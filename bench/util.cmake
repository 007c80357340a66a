# Shared logic: the CSV check against Python's csv module, and pattern expansion.
add_executable(bench-csv util/bench_csv.cpp)
target_link_libraries(bench-csv PRIVATE tavrel_util)
add_executable(bench-pattern util/bench_pattern.cpp)
target_link_libraries(bench-pattern PRIVATE tavrel_util)

# The fuzz target builds when the whole tree is built with clang; bench/util also holds
# a small project that builds just the target with clang.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(TAVREL_ROOT ${PROJECT_SOURCE_DIR})
  include(${CMAKE_CURRENT_SOURCE_DIR}/util/fuzz_csv.cmake)
endif()
