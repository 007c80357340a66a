# Self-update on this machine: the swap script in a temporary folder, the server's update
# listener, and the installer against it.
find_package(LibArchive REQUIRED)
tavrel_add_test(test_update_swap SOURCES update/test_update_swap.cpp LIBS App)
if(TARGET tavrel-epg-server)
  tavrel_add_test(test_update_listener SOURCES update/test_update_listener.cpp SERVER
    LIBS tavrel_e2e_support Qt6::Network)
  tavrel_add_test(test_installer SOURCES update/test_installer.cpp SERVER
    LIBS tavrel_e2e_support tavrel_release LibArchive::LibArchive OpenSSL::Crypto)
endif()
