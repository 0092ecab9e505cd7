# Writes OUT, a header that defines QUELDRAN_BUILD_VERSION: VERSION and, in
# a git checkout, the commit the sources stand at.  Run at every build, so
# that "queldran --version" never names the commit of an earlier one; the
# header is rewritten only when the text changes, so nothing is recompiled
# for nothing.
#   cmake -DSOURCE_DIR=... -DOUT=... -DVERSION=... -P build_version.cmake
set(text "${VERSION}")
find_program(git_program git)
if(git_program)
  execute_process(COMMAND ${git_program} describe --always --dirty
                  WORKING_DIRECTORY ${SOURCE_DIR}
                  OUTPUT_VARIABLE described
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(described)
    set(text "${VERSION} (${described})")
  endif()
endif()
set(header "// Made by cmake/build_version.cmake at build time.\n#define QUELDRAN_BUILD_VERSION \"${text}\"\n")
set(old "")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL header)
  file(WRITE ${OUT} "${header}")
endif()
