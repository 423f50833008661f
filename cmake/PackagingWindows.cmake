# What a Windows user gets: the installer (CPack's NSIS generator, template in
# packaging/windows) and the portable ZIP, both with the programs in the folder itself, the
# license and a short read-me. The programs install themselves (src/cli, src/ui/win32) into
# CMAKE_INSTALL_BINDIR, which is the install folder itself on Windows (top CMakeLists.txt).
#
#   cpack -G NSIS --config <build>/CPackConfig.cmake   kvor-configurator-1.07-win64-setup.exe
#   cpack -G ZIP  --config <build>/CPackConfig.cmake   kvor-configurator-1.07-win64.zip
# (scripts/package-windows makes both.)

set(KVOR_WINDOWS_PACKAGING ${PROJECT_SOURCE_DIR}/packaging/windows)
set(KVOR_WINDOWS_GENERATED ${PROJECT_BINARY_DIR}/packaging/windows)

# The texts beside the programs, with Windows line ends so that every editor shows them.
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${KVOR_WINDOWS_GENERATED}/LICENSE.txt
               @ONLY NEWLINE_STYLE CRLF)
set(KVOR_VERSION ${PROJECT_VERSION})
configure_file(${KVOR_WINDOWS_PACKAGING}/README.txt.in ${KVOR_WINDOWS_GENERATED}/README.txt
               @ONLY NEWLINE_STYLE CRLF)
install(FILES ${KVOR_WINDOWS_GENERATED}/LICENSE.txt ${KVOR_WINDOWS_GENERATED}/README.txt
        DESTINATION ${CMAKE_INSTALL_BINDIR})

# The window, where this build has it: the installer then makes its Start-menu shortcut and the
# .kcfg association. A build without it ships kvorcfg alone.
if(TARGET kvor-configurator)
  set(CPACK_NSIS_KVOR_WINDOW "kvor-configurator.exe")
  # The installer and the uninstaller wear the window's icon, which its build makes.
  get_target_property(_kvor_window_dir kvor-configurator BINARY_DIR)
  set(CPACK_NSIS_KVOR_ICON ${_kvor_window_dir}/kvor-configurator.ico)
  unset(_kvor_window_dir)
else()
  set(CPACK_NSIS_KVOR_WINDOW "")
  set(CPACK_NSIS_KVOR_ICON "")
endif()

# What the install folder holds besides the uninstaller, for the package test.
set(_kvor_files kvorcfg.exe LICENSE.txt README.txt)
if(CPACK_NSIS_KVOR_WINDOW)
  list(APPEND _kvor_files ${CPACK_NSIS_KVOR_WINDOW})
endif()
list(SORT _kvor_files)
list(JOIN _kvor_files "\n" _kvor_files)
file(WRITE ${KVOR_WINDOWS_GENERATED}/contents.txt "${_kvor_files}\n")
unset(_kvor_files)

set(CPACK_GENERATOR "NSIS;ZIP")
set(CPACK_PACKAGE_NAME "kvor-configurator")
# The publisher in the installer and in "Apps", as in the programs' version resources
# (cmake/WindowsResources.cmake).
set(CPACK_PACKAGE_VENDOR ${KVOR_WINDOWS_COMPANY})
set(CPACK_NSIS_KVOR_PUBLISHER ${KVOR_WINDOWS_COMPANY})
set(CPACK_NSIS_KVOR_COPYRIGHT ${KVOR_WINDOWS_COPYRIGHT})
set(CPACK_NSIS_KVOR_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configurator of the KVOR distillation-column controller")
# Folder and registry names: ASCII, the same for every version.
set(CPACK_PACKAGE_INSTALL_DIRECTORY "KVOR Configurator")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "kvor-configurator")
set(CPACK_STRIP_FILES ON)
# Both packages carry the install tree as it is, without a prefix of their own, and all of it:
# the components that the programs install into are the Debian packages' split, which a Windows
# user does not choose between.
set(CPACK_PACKAGING_INSTALL_PREFIX "")
set(CPACK_MONOLITHIC_INSTALL ON)
set(CPACK_SYSTEM_NAME "win64")

# The installer's own texts (Russian, UTF-8: the template starts with a byte order mark).
set(CPACK_NSIS_KVOR_APP_NAME ${KVOR_WINDOWS_PRODUCT})
set(CPACK_NSIS_KVOR_SHORTCUT_DESCRIPTION "Настройка контроллера ректификационной колонны КВОР")
set(CPACK_NSIS_KVOR_FILE_TYPE "Файл конфигурации КВОР")
set(CPACK_NSIS_KVOR_PROGID "KVOR.Configuration")
set(CPACK_NSIS_KVOR_LICENSE ${KVOR_WINDOWS_GENERATED}/LICENSE.txt)
set(CPACK_NSIS_UNINSTALL_NAME "uninstall")
list(APPEND CMAKE_MODULE_PATH ${KVOR_WINDOWS_PACKAGING})

# Each generator names its file: the installer "...-setup.exe", the ZIP after the version.
set(CPACK_PROJECT_CONFIG_FILE ${KVOR_WINDOWS_GENERATED}/CPackWindowsOptions.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "
if(CPACK_GENERATOR STREQUAL \"NSIS\")
  set(CPACK_PACKAGE_FILE_NAME \"kvor-configurator-${PROJECT_VERSION}-win64-setup\")
else()
  set(CPACK_PACKAGE_FILE_NAME \"kvor-configurator-${PROJECT_VERSION}-win64\")
endif()
")
include(CPack)
