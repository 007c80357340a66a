# The scout screen and its four tabs over the fake API, and their pictures.
set(scout_fixture ${CMAKE_CURRENT_LIST_DIR}/scout/scout_fixture.h)
tavrel_add_test(test_scout_screen SOURCES ${CMAKE_CURRENT_LIST_DIR}/scout/test_scout_screen.cpp
  ${scout_fixture} GUI LIBS App)
tavrel_add_test(test_scout_results SOURCES ${CMAKE_CURRENT_LIST_DIR}/scout/test_scout_results.cpp
  ${scout_fixture} GUI LIBS App)
tavrel_add_test(test_scout_pictures SOURCES ${CMAKE_CURRENT_LIST_DIR}/scout/test_scout_pictures.cpp
  ${scout_fixture} GUI LIBS App)
