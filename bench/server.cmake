# The reference server over loopback TLS: latency, write throughput and watch fan-out.
if(TARGET tavrel-epg-server)
  add_executable(bench-server server/bench_server.cpp)
  target_link_libraries(bench-server PRIVATE tavrel_server_core)
  target_compile_definitions(bench-server PRIVATE TAVREL_SERVER_PATH="$<TARGET_FILE:tavrel-epg-server>")
  add_dependencies(bench-server tavrel-epg-server)
endif()
