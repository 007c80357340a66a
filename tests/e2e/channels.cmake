# The channels and audit sections against the real server, with a second client.
if(TARGET tavrel-epg-server)
  tavrel_add_test(test_channels_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/channels/test_channels_e2e.cpp
    GUI SERVER LIBS App tavrel_e2e_support)
endif()
