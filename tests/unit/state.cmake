# The console's state layer: stores, session, watcher and workspace against fakes.
tavrel_add_test(test_state_basics SOURCES state/test_state_basics.cpp state/fake_api.h LIBS App)
tavrel_add_test(test_state_stores SOURCES state/test_stores.cpp state/fake_api.h LIBS App)
tavrel_add_test(test_state_watch SOURCES state/test_watch.cpp state/fake_api.h LIBS App)
tavrel_add_test(test_state_session SOURCES state/test_session.cpp state/fake_api.h
                state/memory_session_store.h LIBS App)
# Runs itself inside a private D-Bus session with an unlocked gnome-keyring-daemon.
tavrel_add_test(test_state_keychain SOURCES state/test_keychain.cpp LIBS App qt6keychain)
# Runs itself inside a private D-Bus session whose Secret Service never answers.
tavrel_add_test(test_state_keychain_silent SOURCES state/test_keychain_silent.cpp state/fake_api.h
                LIBS App Qt6::DBus)
