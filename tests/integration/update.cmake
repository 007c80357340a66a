# Self-update end to end on this machine: the swap script in a temporary folder.
tavrel_add_test(test_update_swap SOURCES update/test_update_swap.cpp LIBS App)
