# The server's CSV import, weekly patterns and scout runs.
if(TARGET tavrel_server_core)
  foreach(t import_file pattern_events scout_desk)
    tavrel_add_test(test_${t} SOURCES server/test_${t}.cpp LIBS tavrel_server_core)
  endforeach()
endif()
