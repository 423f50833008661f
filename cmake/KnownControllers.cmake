# The USB ids of the known controllers, read from their one table (src/link/KnownControllers.h),
# for what the build writes about them: KVOR_CONTROLLER_USB_IDS is "0912:a077" (several joined
# by ", "), as udev and lsusb write them.
file(READ ${PROJECT_SOURCE_DIR}/src/link/KnownControllers.h _kvor_models)
string(REGEX MATCH "kControllerModels\\[\\] = {(.*)\n};" _kvor_models "${_kvor_models}")
string(REGEX MATCHALL "{{0x[0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f], 0x[0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]}"
       _kvor_rows "${CMAKE_MATCH_1}")
set(KVOR_CONTROLLER_USB_IDS "")
foreach(_kvor_row IN LISTS _kvor_rows)
  string(REGEX REPLACE "{{0x(....), 0x(....)}" "\\1:\\2" _kvor_ids "${_kvor_row}")
  string(TOLOWER "${_kvor_ids}" _kvor_ids)
  if(KVOR_CONTROLLER_USB_IDS)
    string(APPEND KVOR_CONTROLLER_USB_IDS ", ")
  endif()
  string(APPEND KVOR_CONTROLLER_USB_IDS "${_kvor_ids}")
endforeach()
if(NOT KVOR_CONTROLLER_USB_IDS)
  message(FATAL_ERROR "no controller model found in src/link/KnownControllers.h")
endif()
unset(_kvor_models)
unset(_kvor_rows)
