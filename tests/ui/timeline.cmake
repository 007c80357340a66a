# The timeline's grid geometry, grid painting, screen and event sheet (offscreen).
tavrel_add_test(test_timeline_geometry SOURCES ${CMAKE_CURRENT_LIST_DIR}/timeline/test_timeline_geometry.cpp LIBS App)
tavrel_add_test(test_event_draft SOURCES ${CMAKE_CURRENT_LIST_DIR}/timeline/test_event_draft.cpp LIBS App)
tavrel_add_test(test_timeline_grid SOURCES ${CMAKE_CURRENT_LIST_DIR}/timeline/test_timeline_grid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timeline/timeline_fixture.h GUI LIBS App)
tavrel_add_test(test_event_sheet SOURCES ${CMAKE_CURRENT_LIST_DIR}/timeline/test_event_sheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timeline/timeline_fixture.h GUI LIBS App)
tavrel_add_test(test_timeline_screen SOURCES ${CMAKE_CURRENT_LIST_DIR}/timeline/test_timeline_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timeline/timeline_fixture.h ${CMAKE_CURRENT_LIST_DIR}/shell/shell_harness.h GUI LIBS App)
