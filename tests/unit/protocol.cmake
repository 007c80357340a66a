tavrel_add_test(test_protocol SOURCES test_protocol.cpp LIBS tavrel_proto tavrel_util)
