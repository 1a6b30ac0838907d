# Read by cpack as it packages (CPACK_PROJECT_CONFIG_FILE). Every file and
# archive member of the package is dated with the sources' time, not the
# build's, so that two builds of one commit give the same bytes.
set(ENV{SOURCE_DATE_EPOCH} "${CPACK_KPG_SOURCE_DATE_EPOCH}")
include("${CMAKE_CURRENT_LIST_DIR}/package_dependencies.cmake")
