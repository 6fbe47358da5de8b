# install_desktop_entry.cmake - run by the install: writes the menu entry
# with an Exec a menu can start.  Debian puts /usr/games on every user's
# PATH, so there the entry keeps the plain name Debian's games use; under
# any other prefix it names the launcher's absolute path, quoted as the
# desktop entry format asks when the path holds a reserved character.
cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX NORMALIZE OUTPUT_VARIABLE prefix)
cmake_path(APPEND prefix "${FPS_INSTALL_GAMESDIR}" OUTPUT_VARIABLE launcher_dir)
if(launcher_dir STREQUAL "/usr/games")
  set(FPS_DESKTOP_EXEC fps-demo)
else()
  set(exec "${launcher_dir}/fps-demo")
  if(exec MATCHES "\n")
    message(FATAL_ERROR "a menu entry cannot name a launcher whose path holds a newline: ${exec}")
  endif()
  string(REPLACE "%" "%%" exec "${exec}")
  if(exec MATCHES "[] \t\"'\\\\><~|&;$*?#()`[]")
    # Inside quotes ", `, $ and \ take a backslash, and the value's own
    # escaping doubles every backslash again.
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
    string(REPLACE "\\" "\\\\" exec "${exec}")
    set(exec "\"${exec}\"")
  endif()
  set(FPS_DESKTOP_EXEC "${exec}")
endif()
configure_file("${FPS_DESKTOP_TEMPLATE}" "${FPS_DESKTOP_STAGED}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${FPS_DESKTOP_DIR}" TYPE FILE
  FILES "${FPS_DESKTOP_STAGED}")
