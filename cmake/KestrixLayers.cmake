# Keeps window code out of a layer below the windows, in two ways:
# - the compiler finds a stand-in for the header every Qt Widgets (and Qt
#   Gui) header includes first, which stops the build, so that no widget
#   header reaches the layer even through another header;
# - a check run on every build fails when a source of the layer includes a
#   file from a ui/ or app/ folder, which the shared include root would
#   otherwise let through.
set(KESTRIX_LAYERS_DIR ${CMAKE_CURRENT_LIST_DIR})

# The stand-in headers alone.
function(kestrix_stop_widget_headers target)
  # Before Qt's include folders, which come in as system folders.
  target_include_directories(${target} BEFORE PRIVATE ${KESTRIX_LAYERS_DIR}/nowidgets)
endfunction()

function(kestrix_keep_off_widgets target)
  kestrix_stop_widget_headers(${target})

  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.(cpp|h)$")
  get_target_property(source_dir ${target} SOURCE_DIR)
  list(TRANSFORM sources PREPEND "${source_dir}/" REGEX "^[^/]")
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_layer_sources.txt)
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${sources}")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_layer_check.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSOURCES_FILE=${list_file} -DLAYER=${target} -DSTAMP=${stamp}
            -P ${KESTRIX_LAYERS_DIR}/checklayer.cmake
    DEPENDS ${sources} ${list_file} ${KESTRIX_LAYERS_DIR}/checklayer.cmake
    COMMENT "Checking that ${target} includes no window code"
    VERBATIM)
  add_custom_target(${target}_layer_check DEPENDS ${stamp})
  add_dependencies(${target} ${target}_layer_check)
endfunction()
