# `cmake --install` puts the console where a user runs it from: the bundle
#   <prefix>/<TAVREL_BUNDLE_DESTINATION>/Tavrel EPG.app   (component console)
# laid out as docs/update.md describes, and a desktop entry and icon under <prefix>/share
# (component desktop) so desktop environments list it. Install into a folder the user can
# write to (for example --prefix ~/.local), or the console cannot update itself.
set(TAVREL_BUNDLE_DESTINATION "lib/tavrel-epg" CACHE STRING
    "Folder below the install prefix that receives Tavrel EPG.app")
set(bundle_contents "${TAVREL_BUNDLE_DESTINATION}/${TAVREL_APP_NAME}.app/Contents")

# Libraries are found next to the program wherever the bundle is moved.
set_target_properties(tavrel-epg PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
set_target_properties(App PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS tavrel-epg RUNTIME DESTINATION "${bundle_contents}/bin" COMPONENT console)
install(TARGETS App LIBRARY DESTINATION "${bundle_contents}/lib" COMPONENT console)
configure_file(${CMAKE_CURRENT_LIST_DIR}/Info.plist.in ${CMAKE_CURRENT_BINARY_DIR}/Info.plist @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/Info.plist DESTINATION "${bundle_contents}" COMPONENT console)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tavrel-epg.svg DESTINATION "${bundle_contents}/Resources"
        RENAME ${TAVREL_APP_BUNDLE_ID}.svg COMPONENT console)

# The desktop entry names the installed program by its absolute path, known at install time.
set(desktop_file ${CMAKE_CURRENT_BINARY_DIR}/${TAVREL_APP_BUNDLE_ID}.desktop)
install(CODE "
  set(TAVREL_APP_NAME \"${TAVREL_APP_NAME}\")
  set(TAVREL_APP_BUNDLE_ID \"${TAVREL_APP_BUNDLE_ID}\")
  set(TAVREL_DESKTOP_EXEC \"\${CMAKE_INSTALL_PREFIX}/${bundle_contents}/bin/tavrel-epg\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/tavrel-epg.desktop.in\" \"${desktop_file}\" @ONLY)
" COMPONENT desktop)
install(FILES ${desktop_file} DESTINATION share/applications COMPONENT desktop)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tavrel-epg.svg DESTINATION share/icons/hicolor/scalable/apps
        RENAME ${TAVREL_APP_BUNDLE_ID}.svg COMPONENT desktop)
