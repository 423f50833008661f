# KVOR_RSVG_CONVERT: the command that makes PNG pictures of the SVG icon (the window's own icon,
# the package's icons). Without rsvg-convert only the build of the pictures stops, naming its
# package, so that configuring never needs it.
find_program(KVOR_RSVG_CONVERT_PATH rsvg-convert)
set(KVOR_RSVG_CONVERT ${KVOR_RSVG_CONVERT_PATH})
if(NOT KVOR_RSVG_CONVERT_PATH)
  set(KVOR_RSVG_CONVERT ${CMAKE_COMMAND} -DKVOR_MISSING_TOOL=rsvg-convert
      -DKVOR_MISSING_PACKAGE=librsvg2-bin -P ${PROJECT_SOURCE_DIR}/cmake/MissingTool.cmake)
endif()
