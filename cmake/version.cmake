# The guide's version and the time its packaged files are dated with, as
# scripts/version tells them: the release in VERSION at its tag, a snapshot
# X.Y.Z+N.g<commit> between releases, a source tarball's recorded version.
#   KPG_VERSION            what --version and the package say
#   KPG_SOURCE_DATE_EPOCH  the last commit's time (or SOURCE_DATE_EPOCH)
# Configuring again when the commit changes keeps them true; only the
# program's main file is compiled again for a new version.
execute_process(COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/version"
                OUTPUT_VARIABLE KPG_VERSION OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/version" --source-date-epoch
                OUTPUT_VARIABLE KPG_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "parkguide ${KPG_VERSION}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/VERSION")
if(EXISTS "${CMAKE_SOURCE_DIR}/.tarball-version")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/.tarball-version")
else()
  # HEAD's reflog moves with every commit, checkout and reset.
  foreach(git_file HEAD logs/HEAD)
    execute_process(COMMAND git -C "${CMAKE_SOURCE_DIR}" rev-parse --path-format=absolute --git-path ${git_file}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
    if(status EQUAL 0 AND EXISTS "${path}")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
    endif()
  endforeach()
endif()
set(CPACK_PACKAGE_VERSION "${KPG_VERSION}")
set(CPACK_KPG_SOURCE_DATE_EPOCH "${KPG_SOURCE_DATE_EPOCH}")

# A snapshot's own entry, first in the changelog and the software-centre
# entry's releases, dated with its commit: the package's version is then
# the changelog's, as Debian's tools want.
set(kpg_epoch_before "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} "${KPG_SOURCE_DATE_EPOCH}")
string(TIMESTAMP KPG_SNAPSHOT_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP KPG_SNAPSHOT_DATE "%Y-%m-%d" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${kpg_epoch_before}")

#   kpg_configure_release_notes(<changelog|metainfo> <template> <output>)
# configure_file(@ONLY), with the snapshot's entry added when this is not a
# release; the output is rewritten only when it changes.
function(kpg_configure_release_notes kind template output)
  configure_file("${template}" "${output}.released" @ONLY)
  file(READ "${output}.released" text)
  if(NOT KPG_VERSION STREQUAL PROJECT_VERSION)
    string(REGEX MATCH "g([0-9a-f]+)$" ignored "${KPG_VERSION}")
    set(commit "${CMAKE_MATCH_1}")
    if(kind STREQUAL "changelog")
      set(snapshot "  * A snapshot after ${PROJECT_VERSION}, not a release")
      if(commit)
        string(APPEND snapshot ": commit ${commit}")
      endif()
      set(text "parkguide (${KPG_VERSION}) UNRELEASED; urgency=medium\n\n${snapshot}.\n\n -- ${KPG_PACKAGE_MAINTAINER}  ${KPG_SNAPSHOT_DATE_RFC2822}\n\n${text}")
    else()
      string(REPLACE "<releases>\n" "<releases>\n    <release version=\"${KPG_VERSION}\" date=\"${KPG_SNAPSHOT_DATE}\" type=\"development\"/>\n"
             text "${text}")
    endif()
  endif()
  file(WRITE "${output}.new" "${text}")
  file(COPY_FILE "${output}.new" "${output}" ONLY_IF_DIFFERENT)
  file(REMOVE "${output}.new" "${output}.released")
endfunction()

# What a tarball of these sources records (scripts/dist), for a build of
# the same version elsewhere without git: check-package builds one.
file(WRITE "${CMAKE_BINARY_DIR}/tarball-version.new"
     "version=${KPG_VERSION}\nsource-date-epoch=${KPG_SOURCE_DATE_EPOCH}\n")
file(COPY_FILE "${CMAKE_BINARY_DIR}/tarball-version.new" "${CMAKE_BINARY_DIR}/tarball-version" ONLY_IF_DIFFERENT)
file(REMOVE "${CMAKE_BINARY_DIR}/tarball-version.new")
