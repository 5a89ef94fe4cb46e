# Run by `cmake --install` after the desktop files are in place: brings the desktop's caches of
# file types and desktop entries up to date, so a double-click on a session opens the program.
# A staged install (DESTDIR) leaves that to the package's own triggers.
if("$ENV{DESTDIR}" STREQUAL "")
  if(IS_ABSOLUTE "${MOSAIKON_DATADIR}")
    set(mosaikon_data "${MOSAIKON_DATADIR}")
  else()
    set(mosaikon_data "${CMAKE_INSTALL_PREFIX}/${MOSAIKON_DATADIR}")
  endif()
  find_program(mosaikon_update_mime update-mime-database)
  find_program(mosaikon_update_desktop update-desktop-database)
  if(mosaikon_update_mime)
    message(STATUS "Updating the file types: ${mosaikon_data}/mime")
    execute_process(COMMAND "${mosaikon_update_mime}" "${mosaikon_data}/mime")
  endif()
  # The icon theme's cache, where the theme keeps one (a system's hicolor does): a stale cache
  # would hide the new icons from the desktop.
  find_program(mosaikon_update_icons gtk-update-icon-cache)
  if(mosaikon_update_icons AND EXISTS "${mosaikon_data}/icons/hicolor/index.theme")
    message(STATUS "Updating the icon cache: ${mosaikon_data}/icons/hicolor")
    execute_process(COMMAND "${mosaikon_update_icons}" -q "${mosaikon_data}/icons/hicolor")
  endif()
  if(mosaikon_update_desktop)
    message(STATUS "Updating the desktop entries: ${mosaikon_data}/applications")
    execute_process(COMMAND "${mosaikon_update_desktop}" "${mosaikon_data}/applications")
  endif()
endif()
