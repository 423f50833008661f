# Desktop integration, documentation and the two Debian packages: kvorcfg (the command-line
# tool and the controller's udev rule, no Qt) and kvor-configurator (the window, depending on
# kvorcfg). The programs install themselves (src/cli, src/ui/qt) into the component that the
# top CMakeLists.txt names; everything else that a package holds is made and installed here.

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

set(KVOR_PACKAGE_CONTACT "KVOR Configurator developers <kvor-configurator@kvor.invalid>")
set(KVOR_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(KVOR_GENERATED_DIR ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${KVOR_GENERATED_DIR})
set(KVOR_HAS_WINDOW OFF)
if(TARGET kvor-configurator)
  set(KVOR_HAS_WINDOW ON)
endif()

# The date of this version: its heading "## VERSION — YYYY-MM-DD" in CHANGELOG.md. The man
# pages and the AppStream release carry it; the package's changelog is made from the file.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md _kvor_release ENCODING UTF-8 REGEX "^## ${PROJECT_VERSION} ")
if(NOT _kvor_release MATCHES "^## [^ ]+ [^ ]+ ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
  message(FATAL_ERROR "CHANGELOG.md has no heading \"## ${PROJECT_VERSION} — YYYY-MM-DD\"")
endif()
set(KVOR_RELEASE_DATE ${CMAKE_MATCH_1})
unset(_kvor_release)

# The known controllers' USB ids for the man pages (KVOR_CONTROLLER_USB_IDS), from their table.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/link/KnownControllers.h)
include(${PROJECT_SOURCE_DIR}/cmake/KnownControllers.cmake)

# ----- kvorcfg: man pages, bash completion, metadata --------------------------------------------

# The man pages and the completion are made from kvorcfg's own help: the build runs the program
# it has just built (KVOR_KVORCFG_RUN, src/cli).

set(_kvor_man_tools ${KVOR_PACKAGING_DIR}/man/make-man ${KVOR_PACKAGING_DIR}/man/help2roff.awk
                    ${KVOR_PACKAGING_DIR}/man/latin-fallback.roff ${KVOR_PACKAGING_DIR}/help-parts)
add_custom_command(
  OUTPUT ${KVOR_GENERATED_DIR}/ru/kvorcfg.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KVOR_GENERATED_DIR}/ru
  COMMAND ${CMAKE_COMMAND} -E env "KVOR_USB_IDS=${KVOR_CONTROLLER_USB_IDS}"
          bash ${KVOR_PACKAGING_DIR}/man/make-man ru
          ${KVOR_PACKAGING_DIR}/man/kvorcfg.ru.1.in ${KVOR_KVORCFG_RUN}
          ${PROJECT_VERSION} ${KVOR_RELEASE_DATE} ${KVOR_GENERATED_DIR}/ru/kvorcfg.1.gz
  DEPENDS kvorcfg ${KVOR_PACKAGING_DIR}/man/kvorcfg.ru.1.in ${_kvor_man_tools}
  COMMENT "Russian man page of kvorcfg from its help"
  VERBATIM)
add_custom_command(
  OUTPUT ${KVOR_GENERATED_DIR}/kvorcfg.1.gz
  COMMAND ${CMAKE_COMMAND} -E env "KVOR_USB_IDS=${KVOR_CONTROLLER_USB_IDS}"
          bash ${KVOR_PACKAGING_DIR}/man/make-man en
          ${KVOR_PACKAGING_DIR}/man/kvorcfg.en.1.in ${KVOR_KVORCFG_RUN}
          ${PROJECT_VERSION} ${KVOR_RELEASE_DATE} ${KVOR_GENERATED_DIR}/kvorcfg.1.gz
  DEPENDS kvorcfg ${KVOR_PACKAGING_DIR}/man/kvorcfg.en.1.in ${_kvor_man_tools}
  COMMENT "English man page of kvorcfg, checked against its help"
  VERBATIM)
add_custom_command(
  OUTPUT ${KVOR_GENERATED_DIR}/kvorcfg.bash-completion
  COMMAND bash ${KVOR_PACKAGING_DIR}/make-completion ${KVOR_KVORCFG_RUN}
          ${KVOR_PACKAGING_DIR}/kvorcfg.bash-completion.in
          ${KVOR_GENERATED_DIR}/kvorcfg.bash-completion
  DEPENDS kvorcfg ${KVOR_PACKAGING_DIR}/make-completion ${KVOR_PACKAGING_DIR}/help-parts
          ${KVOR_PACKAGING_DIR}/kvorcfg.bash-completion.in
  COMMENT "bash completion of kvorcfg from its help"
  VERBATIM)
add_custom_command(
  OUTPUT ${KVOR_GENERATED_DIR}/changelog.gz
  COMMAND bash ${KVOR_PACKAGING_DIR}/make-changelog ${PROJECT_SOURCE_DIR}/CHANGELOG.md
          kvor-configurator ${PROJECT_VERSION} ${KVOR_PACKAGE_CONTACT}
          ${KVOR_GENERATED_DIR}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${KVOR_PACKAGING_DIR}/make-changelog
  COMMENT "Debian changelog from CHANGELOG.md"
  VERBATIM)
# The AppStream files: the homepage (project() in the top CMakeLists.txt, also the packages'
# Homepage), this version's changes from CHANGELOG.md as its release notes.
execute_process(
  COMMAND bash ${KVOR_PACKAGING_DIR}/make-changelog --release-notes ${PROJECT_SOURCE_DIR}/CHANGELOG.md
          ${PROJECT_VERSION}
  OUTPUT_VARIABLE RELEASE_NOTES OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" "\n          " RELEASE_NOTES "          ${RELEASE_NOTES}")
set(HOMEPAGE ${PROJECT_HOMEPAGE_URL})
set(VERSION ${PROJECT_VERSION})
set(DATE ${KVOR_RELEASE_DATE})
configure_file(${KVOR_PACKAGING_DIR}/kvorcfg.metainfo.xml
               ${KVOR_GENERATED_DIR}/invalid.kvor.kvorcfg.metainfo.xml @ONLY)
configure_file(${KVOR_PACKAGING_DIR}/kvor-configurator.metainfo.xml
               ${KVOR_GENERATED_DIR}/invalid.kvor.configurator.metainfo.xml @ONLY)
unset(VERSION)
unset(DATE)
unset(HOMEPAGE)
unset(RELEASE_NOTES)

add_custom_target(kvorcfg_package_files ALL
  DEPENDS ${KVOR_GENERATED_DIR}/ru/kvorcfg.1.gz ${KVOR_GENERATED_DIR}/kvorcfg.1.gz
          ${KVOR_GENERATED_DIR}/kvorcfg.bash-completion ${KVOR_GENERATED_DIR}/changelog.gz)

install(FILES ${KVOR_PACKAGING_DIR}/70-kvor-configurator.rules
        DESTINATION lib/udev/rules.d COMPONENT kvorcfg)
install(FILES ${KVOR_GENERATED_DIR}/kvorcfg.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT kvorcfg)
install(FILES ${KVOR_GENERATED_DIR}/ru/kvorcfg.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1 COMPONENT kvorcfg)
install(FILES ${KVOR_GENERATED_DIR}/kvorcfg.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME kvorcfg COMPONENT kvorcfg)
install(FILES ${KVOR_GENERATED_DIR}/invalid.kvor.kvorcfg.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT kvorcfg)

# ----- the window: desktop entry, icons, MIME type, man pages, metadata ---------------------

if(KVOR_HAS_WINDOW)
  foreach(lang ru en)
    if(lang STREQUAL "ru")
      set(_kvor_man ${KVOR_GENERATED_DIR}/ru/kvor-configurator.1.gz)
    else()
      set(_kvor_man ${KVOR_GENERATED_DIR}/kvor-configurator.1.gz)
    endif()
    add_custom_command(
      OUTPUT ${_kvor_man}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${KVOR_GENERATED_DIR}/ru
      COMMAND ${CMAKE_COMMAND} -E env "KVOR_USB_IDS=${KVOR_CONTROLLER_USB_IDS}"
          bash ${KVOR_PACKAGING_DIR}/man/make-man page
              ${KVOR_PACKAGING_DIR}/man/kvor-configurator.${lang}.1.in
              ${PROJECT_VERSION} ${KVOR_RELEASE_DATE} ${_kvor_man}
      DEPENDS ${KVOR_PACKAGING_DIR}/man/kvor-configurator.${lang}.1.in
              ${KVOR_PACKAGING_DIR}/man/make-man ${KVOR_PACKAGING_DIR}/man/latin-fallback.roff
      VERBATIM)
    list(APPEND _kvor_window_files ${_kvor_man})
  endforeach()

  # PNG icons beside the SVG, for the desktops and dialogs that take no SVG (KVOR_RSVG_CONVERT:
  # cmake/RsvgConvert.cmake): the program's, and that of its files (.kcfg), in the icon theme's
  # folders apps and mimetypes.
  set(KVOR_ICON_SIZES 16 22 24 32 48 64 128 256)
  foreach(_kvor_icon kvor-configurator:apps application-x-kvor-config:mimetypes)
    string(REPLACE ":" ";" _kvor_icon ${_kvor_icon})
    list(GET _kvor_icon 0 _kvor_name)
    list(GET _kvor_icon 1 _kvor_context)
    foreach(size IN LISTS KVOR_ICON_SIZES)
      set(_kvor_png ${KVOR_GENERATED_DIR}/icons/${size}x${size}/${_kvor_name}.png)
      add_custom_command(
        OUTPUT ${_kvor_png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${KVOR_GENERATED_DIR}/icons/${size}x${size}
        COMMAND ${KVOR_RSVG_CONVERT} --width=${size} --height=${size} --keep-aspect-ratio
                --output=${_kvor_png} ${KVOR_PACKAGING_DIR}/${_kvor_name}.svg
        DEPENDS ${KVOR_PACKAGING_DIR}/${_kvor_name}.svg
        VERBATIM)
      list(APPEND _kvor_window_files ${_kvor_png})
      install(FILES ${_kvor_png}
              DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/${_kvor_context}
              COMPONENT kvor-configurator)
    endforeach()
    install(FILES ${KVOR_PACKAGING_DIR}/${_kvor_name}.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/${_kvor_context}
            COMPONENT kvor-configurator)
  endforeach()
  add_custom_target(kvor_configurator_package_files ALL DEPENDS ${_kvor_window_files})

  install(FILES ${KVOR_PACKAGING_DIR}/kvor-configurator.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT kvor-configurator)
  install(FILES ${KVOR_PACKAGING_DIR}/kvor-configurator-mime.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
          RENAME kvor-configurator.xml COMPONENT kvor-configurator)
  install(FILES ${KVOR_GENERATED_DIR}/invalid.kvor.configurator.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT kvor-configurator)
  install(FILES ${KVOR_GENERATED_DIR}/kvor-configurator.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT kvor-configurator)
  install(FILES ${KVOR_GENERATED_DIR}/ru/kvor-configurator.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1 COMPONENT kvor-configurator)
endif()

# ----- both: license, changelog, stripped programs ---------------------------------------------

set(KVOR_COMPONENTS kvorcfg)
if(KVOR_HAS_WINDOW)
  list(APPEND KVOR_COMPONENTS kvor-configurator)
endif()
foreach(component IN LISTS KVOR_COMPONENTS)
  install(FILES ${KVOR_PACKAGING_DIR}/debian/copyright ${KVOR_GENERATED_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${component} COMPONENT ${component})
  # A stripped program (cmake --install --strip, and every package) also loses the compiler's
  # notes, as Debian's own packages do. Each component is named after its program.
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(
        COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${component}>\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT ${component})
endforeach()

# An install straight into the system (cmake --install without DESTDIR; cpack stages into a
# DESTDIR) refreshes the
# databases that a package's triggers refresh: the MIME types, the desktop entries' MIME
# associations and the icon cache of the hicolor theme. A stale icon cache makes every Qt
# program's file dialog look through hundreds of folders.
if(KVOR_HAS_WINDOW)
  install(CODE [[
    set(_share "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share")
    if("$ENV{DESTDIR}" STREQUAL "")
      find_program(_update_mime update-mime-database)
      find_program(_update_desktop update-desktop-database)
      find_program(_update_icons gtk-update-icon-cache)
      if(_update_mime)
        message(STATUS "Refreshing: ${_share}/mime")
        execute_process(COMMAND "${_update_mime}" "${_share}/mime")
      endif()
      if(_update_desktop)
        message(STATUS "Refreshing: ${_share}/applications")
        execute_process(COMMAND "${_update_desktop}" -q "${_share}/applications")
      endif()
      # Only a theme folder that has its index or already a cache: a new cache elsewhere would
      # itself go stale.
      if(_update_icons AND (EXISTS "${_share}/icons/hicolor/index.theme"
                            OR EXISTS "${_share}/icons/hicolor/icon-theme.cache"))
        message(STATUS "Refreshing: ${_share}/icons/hicolor")
        execute_process(COMMAND "${_update_icons}" -q -t -f "${_share}/icons/hicolor")
      endif()
    endif()
  ]] COMPONENT kvor-configurator)
endif()

# ----- the Debian packages ---------------------------------------------------------------------

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "kvor-configurator")
set(CPACK_PACKAGE_VENDOR "KVOR Configurator developers")
set(CPACK_PACKAGE_CONTACT ${KVOR_PACKAGE_CONTACT})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${KVOR_COMPONENTS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE "kvor-configurator")
set(CPACK_DEBIAN_PACKAGE_SECTION "electronics")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
# Library dependencies are worked out from the programs themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Cross-built (cmake/DebianCross.cmake), the packages are of the target's architecture, and
# dpkg-shlibdeps works the dependencies out from the target's own libraries, with their symbols
# files: those of Debian's multiarch packages (libc6:arm64, ...), which it finds through
# /etc/ld.so.conf.d. The cross compiler's libraries (libc6-arm64-cross, ...) would not do: their
# dependencies name the cross packages and lack the versions that the symbols give.
if(CMAKE_CROSSCOMPILING)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${KVOR_DEBIAN_ARCH})
  set(CPACK_PROJECT_CONFIG_FILE ${KVOR_GENERATED_DIR}/CPackTargetLibraries.cmake)
  file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "
foreach(library libc.so.6 libstdc++.so.6 libgcc_s.so.1)
  if(NOT EXISTS /usr/lib/${KVOR_CROSS_TRIPLE}/\${library} AND NOT EXISTS /lib/${KVOR_CROSS_TRIPLE}/\${library})
    message(FATAL_ERROR \"The dependencies of the ${KVOR_DEBIAN_ARCH} packages come from the \"
      \"${KVOR_DEBIAN_ARCH} libraries themselves, and \${library} is not there: \"
      \"bash scripts/install-deps ${KVOR_DEBIAN_ARCH}\")
  endif()
endforeach()
")
endif()
# The programs go into the packages without their debug information.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

set(CPACK_DEBIAN_KVORCFG_PACKAGE_NAME "kvorcfg")
set(CPACK_DEBIAN_KVORCFG_DESCRIPTION
"KVOR controller configuration files from the command line
kvorcfg reads, compares and changes the configuration files (.kcfg) of a KVOR
distillation-column controller and sends them to the controller over USB,
through the same code as the KVOR Configurator window: a file is opened as the
window opens it, a value is taken as if it were typed into its box, and a send
delivers exactly what the window would.
.
It needs no graphical desktop, so it suits a small computer beside the still.
The package also holds the udev rule that gives the user at the seat, and the
members of the group kvor, access to the controller.")
# The postinst makes the group kvor with groupadd.
set(CPACK_DEBIAN_KVORCFG_PACKAGE_DEPENDS "passwd")
set(CPACK_DEBIAN_KVORCFG_PACKAGE_RECOMMENDS "udev")
set(CPACK_DEBIAN_KVORCFG_PACKAGE_SUGGESTS "bash-completion")
set(CPACK_DEBIAN_KVORCFG_PACKAGE_CONTROL_EXTRA
    ${KVOR_PACKAGING_DIR}/debian/postinst ${KVOR_PACKAGING_DIR}/debian/postrm)

set(CPACK_DEBIAN_KVOR-CONFIGURATOR_PACKAGE_NAME "kvor-configurator")
set(CPACK_DEBIAN_KVOR-CONFIGURATOR_DESCRIPTION
"Configurator of the KVOR distillation-column controller
KVOR Configurator is the desktop program with which the owner of a KVOR
distillation-column controller edits its settings in one window of nine tabs,
sends them to the controller over USB and keeps them in configuration files
(.kcfg), which open in it from the file manager.
.
Typed values become settings only after they are checked, and a save never
leaves a half-written file. The window's texts are in Russian.
.
The window is laid out in the widths of the Liberation fonts, which stand in
for the fonts it was drawn with: in the wider fonts that a system falls back to
without them, its buttons and headings would be cut off.")
# The SVG icon needs Qt's SVG plugin; the window's fonts and the icon theme are
# no libraries, so the programs' own dependencies don't name them. The fonts are a
# dependency, not a recommendation: with DejaVu Sans, the fallback without them,
# "Открыть", "Сохранить" and "Отправить" don't fit their buttons.
set(CPACK_DEBIAN_KVOR-CONFIGURATOR_PACKAGE_DEPENDS
    "libqt6svg6, hicolor-icon-theme, fonts-liberation2")
# Without a desktop environment, xdg-open finds the type of a .kcfg file only through mimetype:
# `file` alone calls it application/octet-stream.
set(CPACK_DEBIAN_KVOR-CONFIGURATOR_PACKAGE_RECOMMENDS "libfile-mimeinfo-perl")
set(CPACK_COMPONENT_KVOR-CONFIGURATOR_DEPENDS kvorcfg)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
include(CPack)
