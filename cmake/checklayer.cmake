# cmake -DSOURCES_FILE=<list> -DLAYER=<name> [-DSTAMP=<file>] -P checklayer.cmake
# Fails when a file named in SOURCES_FILE (a CMake list) includes a file from
# a ui/ or app/ folder, or a Qt Widgets or Qt Gui header by its module path.
file(READ ${SOURCES_FILE} sources)
set(found "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} lines REGEX
    "^[ \t]*#[ \t]*include[ \t]*[<\"](([^>\"]*/)?(ui|app)/|QtWidgets/|QtGui/)")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(APPEND found "\n  ${source}: ${line}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "${LAYER} is below the windows and must not include window code "
    "(it belongs in a ui/ folder or src/app):${found}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
