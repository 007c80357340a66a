# The scout section against the real server and its demo catalogue.
if(TARGET tavrel-epg-server)
  tavrel_add_test(test_scout_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/scout/test_scout_e2e.cpp
    GUI SERVER LIBS App tavrel_e2e_support)
endif()
