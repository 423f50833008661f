# Desktop integration and the Debian package. The programs install themselves: kvorcfg from
# src/cli, the window from src/ui/qt (only when KVOR_BUILD_GUI is on).

if(NOT WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/kvor-configurator.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/kvor-configurator.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/kvor-configurator-mime.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
          RENAME kvor-configurator.xml)
endif()

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "kvor-configurator")
set(CPACK_PACKAGE_VENDOR "KVOR Configurator developers")
set(CPACK_PACKAGE_CONTACT "KVOR Configurator developers <dev@kvor.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configurator of the KVOR distillation-column controller")
set(CPACK_PACKAGE_DESCRIPTION
    "Edits the settings of a KVOR controller in one window, sends them to the controller over USB\n\
and keeps them in configuration files (.kcfg). Includes kvorcfg, the command-line companion.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "electronics")
# Library dependencies are worked out from the programs themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs go into the package without their debug information.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udev")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
