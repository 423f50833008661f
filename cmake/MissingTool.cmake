# Stands in for a build tool that is missing (cmake/Packaging.cmake): the build step
# that needs it stops and names the Debian package that brings it.
message(FATAL_ERROR "${KVOR_MISSING_TOOL} is missing: install the Debian package "
                    "${KVOR_MISSING_PACKAGE} (bash scripts/install-deps package)")
