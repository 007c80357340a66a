# The update UI: the card, the blocking screen and the menu items, with pictures.
tavrel_add_test(test_update_ui SOURCES ${CMAKE_CURRENT_LIST_DIR}/update/test_update_ui.cpp GUI
  LIBS App tavrel_update_signing)
