# Self-update from the installed bundle of build 10 to a published build 11, with the real
# install rules, release tool, update listener, installer and swap script; the console's
# own windows run on an Xvfb display of the test's, looked at with import and clicked
# with xdotool.
if(TARGET tavrel-epg-server)
  tavrel_add_test(test_update_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/update/test_update_e2e.cpp
    ${CMAKE_CURRENT_LIST_DIR}/update/x_display.cpp
    GUI SERVER LIBS App tavrel_e2e_support Qt6::Network)
  target_compile_definitions(test_update_e2e PRIVATE TAVREL_CMAKE="${CMAKE_COMMAND}")
  # It installs and runs these.
  add_dependencies(test_update_e2e tavrel-epg tavrel-release tavrel_pki)
endif()
