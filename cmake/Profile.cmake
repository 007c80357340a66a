# The fixed values of a build: endpoints, TLS names, the pilot CA and the app identity.
# There is no run-time configuration in the console; a profile picks one set.
set(TAVREL_PROFILE local CACHE STRING "Build profile: local or pilot")
set_property(CACHE TAVREL_PROFILE PROPERTY STRINGS local pilot)

set(TAVREL_APP_ID tavrel-epg)
set(TAVREL_APP_NAME "Tavrel EPG")
set(TAVREL_APP_BUNDLE_ID com.veltrum.tavrel-epg)
# A release sets these: -DTAVREL_APP_VERSION=1.0.1 -DTAVREL_APP_BUILD=11.
set(TAVREL_APP_VERSION 1.0.0 CACHE STRING "Version of the console, as people read it")
set(TAVREL_APP_BUILD 10 CACHE STRING "Build number of the console; updates compare it")
set(TAVREL_APP_CHANNEL Beta)

if(TAVREL_PROFILE STREQUAL "local")
  # Loopback and unprivileged ports. The console and identity names differ from the
  # dialled host, as in the deployment, so name verification is exercised every day.
  set(TAVREL_EPG_HOST localhost)
  set(TAVREL_EPG_PORT 19443)
  set(TAVREL_CONSOLE_HOST localhost)
  set(TAVREL_CONSOLE_PORT 19300)
  set(TAVREL_CONSOLE_NAME console.tavrel-epg.test)
  set(TAVREL_IDENTITY_HOST localhost)
  set(TAVREL_IDENTITY_PORT 19500)
  set(TAVREL_IDENTITY_NAME identity.tavrel-epg.test)
  # The development PKI (a CA and one certificate per endpoint) is made by the freshly built
  # server during the build, once per build tree: see cmake/Pki.cmake.
  set(TAVREL_PKI_DIR ${CMAKE_BINARY_DIR}/pki)
  set(TAVREL_CA_FILE ${TAVREL_PKI_DIR}/ca.crt)
elseif(TAVREL_PROFILE STREQUAL "pilot")
  set(TAVREL_EPG_HOST "epg.pilot.veltrum.ph" CACHE STRING "EPG endpoint host")
  set(TAVREL_EPG_PORT 443)
  set(TAVREL_CONSOLE_HOST "console.pilot.veltrum.ph" CACHE STRING "console endpoint host")
  set(TAVREL_CONSOLE_PORT 9300)
  set(TAVREL_CONSOLE_NAME "console.veltrum.internal" CACHE STRING "console TLS server name")
  set(TAVREL_IDENTITY_HOST "identity.pilot.veltrum.ph" CACHE STRING "identity endpoint host")
  set(TAVREL_IDENTITY_PORT 9500)
  set(TAVREL_IDENTITY_NAME "identity.veltrum.internal" CACHE STRING "identity TLS server name")
  set(TAVREL_CA_FILE "" CACHE FILEPATH "The deployment's pilot CA certificate (PEM)")
  if(NOT EXISTS "${TAVREL_CA_FILE}")
    message(FATAL_ERROR "The pilot profile needs -DTAVREL_CA_FILE=<the deployment's pilot CA>")
  endif()
else()
  message(FATAL_ERROR "TAVREL_PROFILE must be local or pilot, not '${TAVREL_PROFILE}'")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/UpdateKey.cmake)

set(TAVREL_PROFILE_DIR ${CMAKE_BINARY_DIR}/gen-profile)
configure_file(${CMAKE_CURRENT_LIST_DIR}/profile.h.in ${TAVREL_PROFILE_DIR}/tavrel_profile.h @ONLY)
