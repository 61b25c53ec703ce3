# cmake -DSOURCE_LIST=<file> -DSTAMP=<file> -P check_include_spelling.cmake
#
# Fails the build when a source includes a header by a path relative to its own folder
# ("../fetch/client.hpp", "./detail.hpp"). The compiler looks such a path up beside the
# including file before any include folder, so it would reach a header of a layer or module
# that the including one does not depend on, around the include roots that otherwise keep
# each layer to its dependencies.
file(STRINGS ${SOURCE_LIST} sources)
set(found "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    if(line MATCHES "\"(\\.\\.?/|[^\"]*/\\.\\.?/)")
      string(APPEND found "\n  ${source}: ${line}")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Headers are included by their module's path (\"orvo/base/utf8.hpp\", "
    "\"model/video.hpp\"), never relative to the including file:${found}")
endif()
file(TOUCH ${STAMP})
