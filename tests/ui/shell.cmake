# The application shell's widget tests (offscreen).
tavrel_add_test(test_shared_panes SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell/test_shared_panes.cpp GUI LIBS App)
