# Self-update: the manifest and its signature, the update decision, server signals, the
# sequence store and the updater.
tavrel_add_test(test_update_manifest SOURCES ${CMAKE_CURRENT_LIST_DIR}/update/test_update_manifest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update/update_test_data.h LIBS App tavrel_update_signing)
tavrel_add_test(test_update_decision SOURCES ${CMAKE_CURRENT_LIST_DIR}/update/test_update_decision.cpp LIBS App)
tavrel_add_test(test_updater SOURCES ${CMAKE_CURRENT_LIST_DIR}/update/test_updater.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update/fake_update_store.h LIBS App tavrel_update_signing)
tavrel_add_test(test_manifest_fetch SOURCES ${CMAKE_CURRENT_LIST_DIR}/update/test_manifest_fetch.cpp LIBS App)
