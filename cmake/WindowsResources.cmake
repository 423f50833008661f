# The resources of a Windows program: its icons (made from the SVG icons at build time), its
# manifest and its version, whose product, company and copyright lines are the same for every
# program and for the installer (cmake/PackagingWindows.cmake).

set(KVOR_WINDOWS_PRODUCT "КВОР конфигуратор")
set(KVOR_WINDOWS_COMPANY "Разработчики КВОР конфигуратора")
set(KVOR_WINDOWS_COPYRIGHT "© 2026 Разработчики КВОР конфигуратора")
string(REGEX REPLACE "^0+([0-9])" "\\1" KVOR_VERSION_MINOR "${PROJECT_VERSION_MINOR}")

# kvor_windows_resources(<target> DESCRIPTION <text> MANIFEST <file> ICONS <svg>...): the target
# gets a resource script with the icons in their order (the first is the program's own, id 1;
# the next have the ids 2, 3, ...), the manifest and the version; its file description is the
# text.
function(kvor_windows_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION;MANIFEST" "ICONS")
  set(packaging ${PROJECT_SOURCE_DIR}/packaging/windows)
  set(icons "")
  set(depends ${arg_MANIFEST})
  set(id 1)
  foreach(svg IN LISTS arg_ICONS)
    get_filename_component(name ${svg} NAME_WE)
    set(ico ${CMAKE_CURRENT_BINARY_DIR}/${name}.ico)
    add_custom_command(OUTPUT ${ico}
      COMMAND bash ${packaging}/make-icon ${svg} ${ico}
      DEPENDS ${svg} ${packaging}/make-icon
      COMMENT "The icon ${name}.ico"
      VERBATIM)
    string(APPEND icons "${id} ICON \"${ico}\"\n")
    list(APPEND depends ${ico})
    math(EXPR id "${id} + 1")
  endforeach()
  set(KVOR_RC_ICONS "${icons}")
  set(KVOR_RC_MANIFEST ${arg_MANIFEST})
  set(KVOR_RC_DESCRIPTION ${arg_DESCRIPTION})
  set(KVOR_RC_NAME ${target})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${packaging}/program.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${depends}")
  target_sources(${target} PRIVATE ${rc})
endfunction()
