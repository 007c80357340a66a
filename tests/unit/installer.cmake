# The installer's platform pieces: where the running bundle is, Info.plist, unpacking an
# update archive, and the detached bundle signature.
find_package(LibArchive REQUIRED)
tavrel_add_test(test_app_paths SOURCES installer/test_app_paths.cpp LIBS App)
tavrel_add_test(test_info_plist SOURCES installer/test_info_plist.cpp LIBS App)
tavrel_add_test(test_archive_unpack SOURCES installer/test_archive_unpack.cpp installer/zip_writer.h
  LIBS App LibArchive::LibArchive)
tavrel_add_test(test_bundle_signature SOURCES installer/test_bundle_signature.cpp LIBS App OpenSSL::Crypto)
