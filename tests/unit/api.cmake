tavrel_add_test(test_api_error SOURCES api/test_api_error.cpp LIBS App)
tavrel_add_test(test_api_values SOURCES api/test_api_values.cpp LIBS App)
