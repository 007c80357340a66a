# The session controller, workspace and watcher against the real reference server.
if(TARGET tavrel-epg-server)
  tavrel_add_test(test_state_server SOURCES ${CMAKE_CURRENT_LIST_DIR}/state/test_state_server.cpp SERVER
    LIBS App tavrel_e2e_support)
endif()
