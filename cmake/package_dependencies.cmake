# Read by cpack as it packages (CPACK_PROJECT_CONFIG_FILE): the Debian
# package's Depends are the shared libraries of the program, which every
# run uses, and its Recommends those its modules add (SDL for the window and
# the tones, chafa, libsixel, libpng for the map's encoders), each computed
# by dpkg-shlibdeps from the built files. A machine that installs without
# recommends gets the terminal guide alone, and each missing module costs
# only its feature.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(control "${CPACK_KPG_BINARY_DIR}/package-dependencies")
file(WRITE "${control}/debian/control" "Source: parkguide\n\nPackage: parkguide\nArchitecture: any\n")
set(modules)
foreach(module ${CPACK_KPG_MODULE_NAMES})
  list(APPEND modules "-e${CPACK_KPG_BINARY_DIR}/${CPACK_KPG_MODULES_DIR}/${module}.so")
endforeach()
execute_process(
  COMMAND dpkg-shlibdeps -O -dDepends "-e${CPACK_KPG_BINARY_DIR}/parkguide" -dRecommends ${modules}
  WORKING_DIRECTORY "${control}"
  OUTPUT_VARIABLE fields ERROR_VARIABLE complaints RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-shlibdeps failed: ${complaints}")
endif()
string(REGEX MATCH "shlibs:Depends=([^\n]*)" ignored "${fields}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
string(REGEX MATCH "shlibs:Recommends=([^\n]*)" ignored "${fields}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${CMAKE_MATCH_1}")
