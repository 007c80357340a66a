# The UI kit's widget-free logic.
tavrel_add_test(test_kit_table_state SOURCES ${CMAKE_CURRENT_LIST_DIR}/kit/test_kit_table_state.cpp LIBS veltrum_kit)
