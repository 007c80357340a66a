# The key that signs update manifests and the address the console fetches them from.
#
# A console trusts exactly one signing key, fixed at build time: its id and its 32-byte
# Ed25519 public key as base64 (TAVREL_UPDATE_KEY_ID, TAVREL_UPDATE_PUBLIC_KEY).
#  - local: a development key pair is made once per build tree in build/update-key; the
#    private key (update-signing.key, PKCS#8 PEM) stays there for the release tooling and
#    the tests. Delete the folder to make a new pair.
#  - pilot: the deployment supplies its public key as a PEM file
#    (-DTAVREL_UPDATE_PUBLIC_KEY_FILE=...). Without one the build carries a placeholder and
#    refuses every manifest.
set(TAVREL_UPDATE_KEY_PLACEHOLDER "no-update-signing-key-configured")

find_program(TAVREL_OPENSSL openssl REQUIRED)

# The raw 32 key bytes of a PEM key (public, or private when `private` is set) as base64.
function(tavrel_raw_ed25519_public out pem private)
  set(pubin -pubin)
  if(private)
    set(pubin)
  endif()
  execute_process(
    COMMAND sh -c "\"$0\" pkey ${pubin} -in \"$1\" -pubout -outform DER | tail -c 32 | \"$0\" base64 -A"
            ${TAVREL_OPENSSL} ${pem}
    OUTPUT_VARIABLE key RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(LENGTH "${key}" length)
  if(failed OR NOT length EQUAL 44)
    message(FATAL_ERROR "${pem} holds no Ed25519 key")
  endif()
  set(${out} ${key} PARENT_SCOPE)
endfunction()

if(TAVREL_PROFILE STREQUAL "local")
  set(TAVREL_UPDATE_KEY_DIR ${CMAKE_BINARY_DIR}/update-key)
  set(TAVREL_UPDATE_PRIVATE_KEY ${TAVREL_UPDATE_KEY_DIR}/update-signing.key)
  if(NOT EXISTS ${TAVREL_UPDATE_PRIVATE_KEY})
    file(MAKE_DIRECTORY ${TAVREL_UPDATE_KEY_DIR})
    execute_process(COMMAND ${TAVREL_OPENSSL} genpkey -algorithm ed25519 -out ${TAVREL_UPDATE_PRIVATE_KEY}
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "Cannot make the development update-signing key")
    endif()
  endif()
  tavrel_raw_ed25519_public(TAVREL_UPDATE_PUBLIC_KEY ${TAVREL_UPDATE_PRIVATE_KEY} ON)
  file(WRITE ${TAVREL_UPDATE_KEY_DIR}/key-id "local-dev")
  set(TAVREL_UPDATE_KEY_ID local-dev)
  # The reference server's update listener in the local profile.
  set(TAVREL_UPDATE_MANIFEST_URL "https://localhost:19600/manifest.json")
else()
  set(TAVREL_UPDATE_KEY_ID "pilot-1" CACHE STRING "Id of the key that signs update manifests")
  set(TAVREL_UPDATE_PUBLIC_KEY_FILE "" CACHE FILEPATH "The deployment's update-signing public key (PEM)")
  set(TAVREL_UPDATE_MANIFEST_URL "https://updates.pilot.veltrum.ph/tavrel-epg/manifest.json"
      CACHE STRING "HTTPS address of the update manifest")
  if(EXISTS "${TAVREL_UPDATE_PUBLIC_KEY_FILE}")
    tavrel_raw_ed25519_public(TAVREL_UPDATE_PUBLIC_KEY ${TAVREL_UPDATE_PUBLIC_KEY_FILE} OFF)
  else()
    message(WARNING "No TAVREL_UPDATE_PUBLIC_KEY_FILE: this console will refuse every update")
    set(TAVREL_UPDATE_PUBLIC_KEY ${TAVREL_UPDATE_KEY_PLACEHOLDER})
  endif()
endif()
