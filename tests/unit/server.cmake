# Pure rules of the reference server.
if(TARGET tavrel_server_core)
  foreach(t layer_resolver totp revision_checks revision_desk serve_options session_book sqlite_storage
    server_limits xmltv_reader json_feed_reader source_rows)
    tavrel_add_test(test_${t} SOURCES server/test_${t}.cpp LIBS tavrel_server_core)
  endforeach()
endif()
