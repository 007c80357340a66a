# The weekly patterns and import screens inside the shell over the fake server.
set(section_harness ${CMAKE_CURRENT_LIST_DIR}/patterns/section_harness.h)
tavrel_add_test(test_patterns_screen SOURCES ${CMAKE_CURRENT_LIST_DIR}/patterns/test_patterns_screen.cpp
  ${section_harness} GUI LIBS App)
tavrel_add_test(test_import_screen SOURCES ${CMAKE_CURRENT_LIST_DIR}/patterns/test_import_screen.cpp
  ${section_harness} GUI LIBS App)
