# The local profile's development PKI, written by `tavrel-epg-server pki` into build/pki.
#
# The outputs depend on no file, only on the server target being built first, so the
# certificates are made once per build tree and survive every relink of the server (a new
# CA would invalidate the console's embedded copy and every running demo). Delete build/pki
# to make a new set. The console's resource lists ca.crt, so its resource step waits for this
# one through that file alone; App's compiling does not wait for the server.
if(NOT TAVREL_PKI_DIR OR NOT TARGET tavrel-epg-server)
  return()
endif()

set(pki_files)
foreach(leaf ca epg console identity)
  list(APPEND pki_files ${TAVREL_PKI_DIR}/${leaf}.crt ${TAVREL_PKI_DIR}/${leaf}.key)
endforeach()

add_custom_command(
  OUTPUT ${pki_files}
  # A sanitizer build's server must not fail the step over a leak report at exit.
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:tavrel-epg-server> pki --out ${TAVREL_PKI_DIR}
          --epg-name ${TAVREL_EPG_HOST} --console-name ${TAVREL_CONSOLE_NAME}
          --identity-name ${TAVREL_IDENTITY_NAME}
  COMMENT "Making the development PKI in ${TAVREL_PKI_DIR}"
  VERBATIM)
add_custom_target(tavrel_pki ALL DEPENDS ${pki_files})
# Target ordering only: the command runs after the server is linked, and not again when it relinks.
add_dependencies(tavrel_pki tavrel-epg-server)
