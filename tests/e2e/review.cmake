# The review section against the real server, with a second console watching the queue.
if(TARGET tavrel-epg-server)
  tavrel_add_test(test_review_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/review/test_review_e2e.cpp
    GUI SERVER LIBS App tavrel_e2e_support)
endif()
