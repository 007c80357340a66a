# tavrel_add_test(NAME SOURCES ... [GUI] [SERVER] [LIBS ...] [LABEL label])
#
# One QtTest executable per unit. The CTest label follows the folder the test sits in
# (tests/unit → unit, tests/ui → ui, tests/integration → integration, tests/e2e → e2e)
# unless LABEL names one. Every test runs on the offscreen platform with its own HOME,
# so nothing touches the developer's keychain or settings. SERVER passes the reference
# server's path in TAVREL_SERVER.
function(tavrel_add_test name)
  cmake_parse_arguments(T "GUI;SERVER" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(T_LABEL ${folder})
  endif()
  if(NOT T_LABEL MATCHES "^(unit|ui|integration|e2e)$")
    message(FATAL_ERROR "test ${name}: label must be unit, ui, integration or e2e, not '${T_LABEL}'")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  set(env "QT_QPA_PLATFORM=offscreen" "HOME=${home}" "XDG_DATA_HOME=${home}/.local/share"
          "XDG_CONFIG_HOME=${home}/.config" "XDG_CACHE_HOME=${home}/.cache"
          "TAVREL_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "TAVREL_BINARY_DIR=${CMAKE_BINARY_DIR}")
  if(T_SERVER)
    list(APPEND env "TAVREL_SERVER=$<TARGET_FILE:tavrel-epg-server>")
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} ENVIRONMENT "${env}" TIMEOUT 300)
  file(MAKE_DIRECTORY ${home})
endfunction()
