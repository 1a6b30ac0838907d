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
set(recommends "${CMAKE_MATCH_1}")
# A library the program needs is installed with it, so a module's need of a
# newer one (libstdc++ for the C++ the modules use beyond the program's) is
# the package's need: it goes to Depends, else the module would be
# installed beside a run-time too old to load it.
string(REPLACE ", " ";" depends_list "${CPACK_DEBIAN_PACKAGE_DEPENDS}")
string(REPLACE ", " ";" recommends_list "${recommends}")
set(kept_recommends)
foreach(item ${recommends_list})
  set(raised FALSE)
  if(item MATCHES "^([^ |]+) \\(>= ([^)]+)\\)$")
    set(name "${CMAKE_MATCH_1}")
    set(wanted "${CMAKE_MATCH_2}")
    set(index 0)
    foreach(depend ${depends_list})
      string(REGEX MATCH "^[^ ]+" depend_name "${depend}")
      if(depend_name STREQUAL name)
        set(raised TRUE)
        if(depend MATCHES "\\(>= ([^)]+)\\)$")
          execute_process(COMMAND dpkg --compare-versions "${CMAKE_MATCH_1}" lt "${wanted}" RESULT_VARIABLE older)
        else()
          set(older 0)
        endif()
        if(older EQUAL 0)
          list(REMOVE_AT depends_list ${index})
          list(INSERT depends_list ${index} "${item}")
        endif()
        break()
      endif()
      math(EXPR index "${index} + 1")
    endforeach()
  endif()
  if(NOT raised)
    list(APPEND kept_recommends "${item}")
  endif()
endforeach()
list(JOIN depends_list ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
list(JOIN kept_recommends ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
