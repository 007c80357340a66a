# The console against the real reference server with demo data.
if(TARGET tavrel-epg-server)
  tavrel_add_test(test_console_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell/test_console_e2e.cpp
    GUI SERVER LIBS App tavrel_e2e_support)
endif()
