# The review screen and the diff view over the fake API, and their pictures.
set(review_fixture ${CMAKE_CURRENT_LIST_DIR}/review/review_fixture.h)
tavrel_add_test(test_review_screen SOURCES ${CMAKE_CURRENT_LIST_DIR}/review/test_review_screen.cpp
  ${review_fixture} GUI LIBS App)
tavrel_add_test(test_diff_view SOURCES ${CMAKE_CURRENT_LIST_DIR}/review/test_diff_view.cpp
  ${review_fixture} GUI LIBS App)
tavrel_add_test(test_review_pictures SOURCES ${CMAKE_CURRENT_LIST_DIR}/review/test_review_pictures.cpp
  ${review_fixture} GUI LIBS App)
