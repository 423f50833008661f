# Debian's build flags, as a Debian package of the program would be built: stack protector,
# format checks, _FORTIFY_SOURCE, full RELRO and immediate binding (PIE is GCC's default on
# Debian). They come from dpkg-buildflags with every hardening feature on, so the usual
# DEB_CXXFLAGS_APPEND, DEB_LDFLAGS_STRIP, ... of the environment apply. The optimisation level and
# the debug information stay the build type's: dpkg-buildflags' -O2 and -g are left out, and so
# is its -ffile-prefix-map, which would keep a debugger from finding the sources.
#
# KVOR_DPKG_BUILDFLAGS=AUTO (the default) decides at every configure: on for a Linux build (native,
# or for a Debian architecture of cmake/DebianCross.cmake, whose flags dpkg-buildflags then gives)
# with an optimising build type, without the sanitizers or the fuzzers (_FORTIFY_SOURCE needs
# optimisation, and ASan does the checking itself), where dpkg-buildflags is there.

set(KVOR_DPKG_BUILDFLAGS AUTO CACHE STRING
    "Compile and link with Debian's hardening flags from dpkg-buildflags: AUTO, ON or OFF")
set_property(CACHE KVOR_DPKG_BUILDFLAGS PROPERTY STRINGS AUTO ON OFF)

set(_kvor_dpkg ${KVOR_DPKG_BUILDFLAGS})
if(_kvor_dpkg STREQUAL "AUTO")
  set(_kvor_dpkg OFF)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND (NOT CMAKE_CROSSCOMPILING OR KVOR_DEBIAN_ARCH)
     AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$"
     AND NOT KVOR_SANITIZE AND NOT KVOR_BUILD_FUZZERS)
    find_program(DPKG_BUILDFLAGS dpkg-buildflags)
    if(DPKG_BUILDFLAGS)
      set(_kvor_dpkg ON)
    endif()
  endif()
endif()

if(_kvor_dpkg)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  set(_kvor_host_arch)
  if(CMAKE_CROSSCOMPILING AND KVOR_DEBIAN_ARCH)
    set(_kvor_host_arch DEB_HOST_ARCH=${KVOR_DEBIAN_ARCH})
  endif()
  # kvor_dpkg_flags(<flag> <out>): one flag set of dpkg-buildflags as a list.
  function(kvor_dpkg_flags flag out)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${_kvor_host_arch}
              ${DPKG_BUILDFLAGS} --get ${flag}
      OUTPUT_VARIABLE text OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${text}")
    list(FILTER flags EXCLUDE REGEX "^-O|^-g|^-ffile-prefix-map=")
    set(${out} ${flags} PARENT_SCOPE)
  endfunction()
  kvor_dpkg_flags(CPPFLAGS _kvor_cppflags)
  kvor_dpkg_flags(CXXFLAGS _kvor_cxxflags)
  kvor_dpkg_flags(LDFLAGS _kvor_ldflags)
  add_compile_options(${_kvor_cppflags} ${_kvor_cxxflags})
  add_link_options(${_kvor_ldflags})
  list(JOIN _kvor_cppflags " " _kvor_shown)
  foreach(_kvor_list _kvor_cxxflags _kvor_ldflags)
    list(JOIN ${_kvor_list} " " _kvor_more)
    string(APPEND _kvor_shown " ${_kvor_more}")
  endforeach()
  message(STATUS "Debian build flags: ${_kvor_shown}")
  unset(_kvor_cppflags)
  unset(_kvor_cxxflags)
  unset(_kvor_ldflags)
  unset(_kvor_shown)
  unset(_kvor_more)
  unset(_kvor_host_arch)
endif()
unset(_kvor_dpkg)
