# Two consoles against the real server: what one does to a programme shows in the other.
if(TARGET tavrel-epg-server)
  tavrel_add_test(test_timeline_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/timeline/test_timeline_e2e.cpp
    GUI SERVER LIBS App tavrel_e2e_support)
endif()
