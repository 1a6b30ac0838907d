# Run at build time (cmake -P): writes the header that names this build to
# its modules, a hash of every source the program and the modules are made
# of and of how they are compiled, so that a module of another build (an
# older package, another configuration) is refused rather than called
# through a changed layout. Only contents go in, never a folder's name, so
# that the same sources built elsewhere give the same bytes. The header is
# rewritten only when the hash changes.
#   -D KPG_SOURCE_DIR=... -D KPG_BINARY_DIR=... -D KPG_OUTPUT=... -D KPG_FLAVOUR=...
#   -D KPG_SOURCES=<sources relative to KPG_SOURCE_DIR, separated by |>
#   -D KPG_BUILT=<sources made in KPG_BINARY_DIR, separated by |>
set(text "${KPG_FLAVOUR}\n")
string(REPLACE "|" ";" KPG_SOURCES "${KPG_SOURCES}")
list(SORT KPG_SOURCES)
foreach(source ${KPG_SOURCES})
  file(SHA256 "${KPG_SOURCE_DIR}/${source}" hash)
  string(APPEND text "${source} ${hash}\n")
endforeach()
string(REPLACE "|" ";" KPG_BUILT "${KPG_BUILT}")
foreach(source ${KPG_BUILT})
  file(SHA256 "${KPG_BINARY_DIR}/${source}" hash)
  string(APPEND text "built/${source} ${hash}\n")
endforeach()
string(SHA256 build "${text}")
string(SUBSTRING "${build}" 0 16 build)
set(header "// Written by cmake/module_build.cmake: this build's mark on its modules.\n#define KPG_MODULE_BUILD \"${build}\"\n")
if(EXISTS "${KPG_OUTPUT}")
  file(READ "${KPG_OUTPUT}" old)
  if(old STREQUAL header)
    return()
  endif()
endif()
file(WRITE "${KPG_OUTPUT}" "${header}")
