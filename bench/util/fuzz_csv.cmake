# The CSV fuzz target: libFuzzer with AddressSanitizer, so clang only. The reader is
# compiled into the target itself so that it carries the coverage instrumentation.
# TAVREL_ROOT names the source tree.
add_executable(fuzz_csv ${CMAKE_CURRENT_LIST_DIR}/fuzz_csv.cpp ${TAVREL_ROOT}/app/util/csv_util.cpp)
target_include_directories(fuzz_csv PRIVATE ${TAVREL_ROOT}/app)
target_compile_options(fuzz_csv PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer -g)
target_link_options(fuzz_csv PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_csv PRIVATE Qt6::Core)
