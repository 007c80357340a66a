# The sources screen, its channel pane and cards, and the add-source sheet over the fake
# API; pictures of the section light and dark for review.
set(sources_harness ${CMAKE_CURRENT_LIST_DIR}/sources/sources_harness.h ${CMAKE_CURRENT_LIST_DIR}/shell/shell_harness.h
  ${CMAKE_CURRENT_LIST_DIR}/channels/channel_fixtures.h)
tavrel_add_test(test_sources_screen SOURCES ${CMAKE_CURRENT_LIST_DIR}/sources/test_sources_screen.cpp
  ${sources_harness} GUI LIBS App)
tavrel_add_test(test_add_source_sheet SOURCES ${CMAKE_CURRENT_LIST_DIR}/sources/test_add_source_sheet.cpp
  ${sources_harness} GUI LIBS App)
tavrel_add_test(test_sources_pictures SOURCES ${CMAKE_CURRENT_LIST_DIR}/sources/test_sources_pictures.cpp
  ${sources_harness} GUI LIBS App)
