# The flags Debian builds its packages with (what dpkg-buildflags gives with
# hardening=+all on Debian 12), plus stack-clash protection, for every build
# that is not a sanitizer or fuzzing build: the guide that ./run builds is
# the one that gets installed and packaged. Flags a packager passes in
# CXXFLAGS, CPPFLAGS and LDFLAGS (dpkg-buildflags --export) are honoured
# too, ahead of these: CMake takes CXXFLAGS and LDFLAGS into CMAKE_CXX_FLAGS
# and the linker flags at the first configure, and CPPFLAGS is kept the same
# way here, in KPG_CPPFLAGS (for every build), less any flag CXXFLAGS
# already has (debhelper appends CPPFLAGS to CXXFLAGS).
set(KPG_CPPFLAGS "$ENV{CPPFLAGS}" CACHE STRING "Preprocessor flags, from CPPFLAGS at the first configure")
separate_arguments(kpg_cppflags UNIX_COMMAND "${KPG_CPPFLAGS}")
separate_arguments(kpg_cxxflags UNIX_COMMAND "${CMAKE_CXX_FLAGS}")
list(REMOVE_ITEM kpg_cppflags ${kpg_cxxflags})
add_compile_options(${kpg_cppflags})

option(KPG_HARDEN "Build with the stack protector, FORTIFY_SOURCE, PIE and full RELRO" ON)
if(NOT KPG_HARDEN OR KPG_SANITIZE OR KPG_FUZZ OR KPG_TSAN)
  return()
endif()

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(
  -fstack-protector-strong
  -fstack-clash-protection
  -Wformat -Werror=format-security
  # The source and build folders stay out of the binary (__builtin_FILE
  # names a raising call's file), so that a build in any folder gives the
  # same bytes. The later, longer prefix wins for a build folder inside
  # the sources.
  -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.
  -ffile-prefix-map=${CMAKE_BINARY_DIR}=build
)
# glibc checks buffer sizes only when optimising, and says so at -O0.
# Undefined first, so that a packager's own level does not clash with it.
add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
add_link_options(-Wl,-z,relro -Wl,-z,now)
