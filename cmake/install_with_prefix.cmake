# Installs the files that name installed paths (the man page and the
# desktop launcher), written here at install time so that they name the
# prefix installed into: `cmake --install --prefix`, or the package's.
# Set before this runs: KPG_SOURCE_DIR, KPG_BINARY_DIR, KPG_APP_ID (the
# launcher's name and the window's class) and the GNU install folders
# KPG_BINDIR, KPG_DATADIR, KPG_MANDIR (relative to the prefix).

set(KPG_DATA_DIR "${CMAKE_INSTALL_PREFIX}/${KPG_DATADIR}/parkguide")
if(IS_ABSOLUTE "${KPG_MODULES_INSTALL_DIR}")
  set(KPG_MODULES_FOLDER "${KPG_MODULES_INSTALL_DIR}")
else()
  set(KPG_MODULES_FOLDER "${CMAKE_INSTALL_PREFIX}/${KPG_MODULES_INSTALL_DIR}")
endif()
set(KPG_DESKTOP_FILE "${CMAKE_INSTALL_PREFIX}/${KPG_DATADIR}/applications/${KPG_APP_ID}.desktop")

# An argument of the launcher's Exec line: in double quotes, with the
# characters the desktop entry format reserves there escaped, and every
# backslash doubled once more for the string value around it.
function(kpg_exec_argument out text)
  string(REPLACE "\\" "\\\\\\\\" text "${text}")
  foreach(reserved "\"" "`" "$")
    string(REPLACE "${reserved}" "\\\\${reserved}" text "${text}")
  endforeach()
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()
kpg_exec_argument(program "${CMAKE_INSTALL_PREFIX}/${KPG_BINDIR}/parkguide")
kpg_exec_argument(data "${KPG_DATA_DIR}")
set(KPG_DESKTOP_EXEC "${program} --window ${data}")

# One folder per destination, so that installs into two prefixes at once
# (the tests do) never write each other's files.
string(MD5 destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(written "${KPG_BINARY_DIR}/install-written/${destination}")
configure_file("${KPG_SOURCE_DIR}/docs/parkguide.1.in" "${written}/parkguide.1" @ONLY)
configure_file("${KPG_SOURCE_DIR}/docs/parkguide.desktop.in" "${written}/${KPG_APP_ID}.desktop" @ONLY)
# The manual compressed as man pages are, without a time stamp.
execute_process(COMMAND gzip -9nc "${written}/parkguide.1" OUTPUT_FILE "${written}/parkguide.1.gz"
                COMMAND_ERROR_IS_FATAL ANY)
file(INSTALL "${written}/parkguide.1.gz" DESTINATION "${CMAKE_INSTALL_PREFIX}/${KPG_MANDIR}/man1")
file(INSTALL "${written}/${KPG_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_PREFIX}/${KPG_DATADIR}/applications")
