# The UI kit: the data table against QTableView over the same data.
add_executable(bench-table kit/bench_table.cpp)
target_link_libraries(bench-table PRIVATE veltrum_kit)
