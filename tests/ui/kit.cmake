# The UI kit's widget tests (offscreen).
tavrel_add_test(test_kit_controls SOURCES ${CMAKE_CURRENT_LIST_DIR}/kit/test_kit_controls.cpp GUI LIBS veltrum_kit)
tavrel_add_test(test_kit_surfaces SOURCES ${CMAKE_CURRENT_LIST_DIR}/kit/test_kit_surfaces.cpp GUI LIBS veltrum_kit)
tavrel_add_test(test_kit_containers SOURCES ${CMAKE_CURRENT_LIST_DIR}/kit/test_kit_containers.cpp GUI LIBS veltrum_kit)
