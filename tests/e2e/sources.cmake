# The sources section against the real server and its demo feed host, with a second console.
if(TARGET tavrel-epg-server)
  tavrel_add_test(test_sources_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/sources/test_sources_e2e.cpp
    GUI SERVER LIBS App tavrel_e2e_support)
endif()
