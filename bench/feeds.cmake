# Feeds: reading, diffing and checking a two-week XMLTV feed, against Python's ElementTree.
if(TARGET tavrel_server_core)
  add_executable(bench-feeds feeds/bench_feeds.cpp)
  target_link_libraries(bench-feeds PRIVATE tavrel_server_core)
endif()
