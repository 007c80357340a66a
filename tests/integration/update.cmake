# Self-update on this machine: the swap script in a temporary folder, and the server's
# update listener.
tavrel_add_test(test_update_swap SOURCES update/test_update_swap.cpp LIBS App)
if(TARGET tavrel-epg-server)
  tavrel_add_test(test_update_listener SOURCES update/test_update_listener.cpp SERVER
    LIBS tavrel_e2e_support Qt6::Network)
endif()
