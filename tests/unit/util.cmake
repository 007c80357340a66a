# Shared logic: Manila time, CSV, pattern expansion, labels and the file service.

# Manila time must not depend on the machine's zone: the same tests run under a zone
# with daylight saving and under Manila itself.
tavrel_add_test(test_manila SOURCES util/test_manila.cpp LIBS tavrel_util)
get_test_property(test_manila ENVIRONMENT manila_env)
add_test(NAME test_manila_in_manila COMMAND test_manila)
set_tests_properties(test_manila_in_manila PROPERTIES LABELS unit TIMEOUT 300
  ENVIRONMENT "${manila_env};TZ=Asia/Manila")
set_tests_properties(test_manila PROPERTIES ENVIRONMENT "${manila_env};TZ=America/New_York")

tavrel_add_test(test_csv SOURCES util/test_csv.cpp LIBS tavrel_util)
tavrel_add_test(test_pattern_expand SOURCES util/test_pattern_expand.cpp LIBS tavrel_util)
tavrel_add_test(test_labels SOURCES util/test_labels.cpp LIBS App)
tavrel_add_test(test_file_service SOURCES util/test_file_service.cpp util/fake_file_service.h GUI LIBS App)
