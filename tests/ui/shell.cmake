# The application shell's widget tests (offscreen): shared panes and error dialogs, login,
# root and shell, menu bar, settings.
tavrel_add_test(test_shared_panes SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell/test_shared_panes.cpp GUI LIBS App)
tavrel_add_test(test_shell SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell/test_shell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell/shell_harness.h GUI LIBS App)
# Pictures of every shell screen and state, light and dark, for review.
tavrel_add_test(test_shell_pictures SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell/test_shell_pictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell/shell_harness.h GUI LIBS App)
