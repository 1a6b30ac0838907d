# `cmake --build build --target dist`: the source tarball of the commit
# checked out, parkguide-VERSION.tar.xz in the build folder (scripts/dist:
# the tracked files alone, never a build folder). Only in a git checkout;
# a tarball's sources make no tarball of themselves.
if(EXISTS "${CMAKE_SOURCE_DIR}/.git" AND NOT EXISTS "${CMAKE_SOURCE_DIR}/.tarball-version")
  add_custom_target(dist COMMAND "${CMAKE_SOURCE_DIR}/scripts/dist" "${CMAKE_BINARY_DIR}" VERBATIM)
endif()
