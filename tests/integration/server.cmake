# The reference server through generated stubs over TLS, against the real binary.
if(TARGET tavrel-epg-server)
  add_library(tavrel_test_server STATIC server/test_server.cpp server/test_server.h
    server/guide_client.cpp server/guide_client.h)
  set_target_properties(tavrel_test_server PROPERTIES AUTOMOC OFF)
  target_link_libraries(tavrel_test_server PUBLIC Qt6::Core tavrel_proto gRPC::grpc++)
  target_include_directories(tavrel_test_server PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/server)

  foreach(t auth schedule revisions revise watch crash abuse)
    tavrel_add_test(test_server_${t} SOURCES server/test_server_${t}.cpp SERVER
      LIBS tavrel_test_server tavrel_server_core)
  endforeach()
  # Runs the binary's commands alone, without a server.
  tavrel_add_test(test_server_command_line SOURCES server/test_server_command_line.cpp SERVER)
  # Serves its feed fixtures with cpp-httplib, some gzip-encoded.
  find_package(ZLIB REQUIRED)
  tavrel_add_test(test_server_feeds SOURCES server/test_server_feeds.cpp SERVER
    LIBS tavrel_test_server tavrel_server_core PkgConfig::HTTPLIB ZLIB::ZLIB)
endif()
