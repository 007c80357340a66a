# The server's CSV import: preview and commit of a 100,000-line file.
if(TARGET tavrel_server_core)
  add_executable(bench-import server/bench_import.cpp)
  target_link_libraries(bench-import PRIVATE tavrel_server_core)
endif()
