# The channels, channel detail, channel list pane and audit screens over the fake API.
set(channels_fixture ${CMAKE_CURRENT_LIST_DIR}/channels/channel_fixtures.h)
tavrel_add_test(test_channels_screen SOURCES ${CMAKE_CURRENT_LIST_DIR}/channels/test_channels_screen.cpp
  ${channels_fixture} GUI LIBS App)
tavrel_add_test(test_channel_list_pane SOURCES ${CMAKE_CURRENT_LIST_DIR}/channels/test_channel_list_pane.cpp
  ${channels_fixture} GUI LIBS App)
tavrel_add_test(test_audit_screen SOURCES ${CMAKE_CURRENT_LIST_DIR}/channels/test_audit_screen.cpp
  ${channels_fixture} GUI LIBS App)
# Pictures of both sections, light and dark, for review.
tavrel_add_test(test_channels_pictures SOURCES ${CMAKE_CURRENT_LIST_DIR}/channels/test_channels_pictures.cpp
  ${channels_fixture} GUI LIBS App)
