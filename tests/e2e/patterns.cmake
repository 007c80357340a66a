# The weekly patterns and CSV import sections against the real server.
if(TARGET tavrel-epg-server)
  tavrel_add_test(test_patterns_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/patterns/test_patterns_e2e.cpp
    GUI SERVER LIBS App tavrel_e2e_support)
endif()
