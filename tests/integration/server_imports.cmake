# CSV import, weekly patterns and scout runs over the real server.
if(TARGET tavrel-epg-server)
  foreach(t imports patterns scout)
    tavrel_add_test(test_server_${t} SOURCES server/test_server_${t}.cpp SERVER
      LIBS tavrel_test_server tavrel_server_core)
  endforeach()
endif()
