tavrel_add_test(test_grpc_epg_api SOURCES api/test_grpc_epg_api.cpp api/tls_test_server.cpp api/tls_test_server.h LIBS App)
tavrel_add_test(test_identity_sign_in SOURCES api/test_identity_sign_in.cpp api/tls_test_server.cpp api/tls_test_server.h LIBS App)
