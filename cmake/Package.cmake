# The Debian package (cpack -G DEB from the build directory). Its name, version
# and contents come from the project and its install rules; the runtime
# dependencies are worked out by dpkg-shlibdeps from the installed binary, so
# they follow whatever libraries the build actually links.
set(KW_PACKAGE_MAINTAINER "Kestrelwave Optics <maintainers@kestrelwave.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrelwave)
set(CPACK_PACKAGE_VENDOR "Kestrelwave Optics")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KW_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "full-screen calculator for focusing a Gaussian laser beam with a thin lens")
set(CPACK_PACKAGE_DESCRIPTION
    "Kestrelwave Optics computes where a Gaussian laser beam forms its new waist
after a thin lens, how large that waist is, and how its place compares with
the geometrical image of the incoming waist and with the focal point of the
lens: for one set of inputs, or as paged tables over a range of distances to
the beam waist or of lens EFLs, optionally printed as a dated hardcopy through
CUPS, to a printer device or to a file.
.
It runs full screen in an 80x25 terminal and is driven from the keyboard.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KW_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Printing to a queue needs a CUPS scheduler somewhere; a device or a file
# does not, so the scheduler is only suggested.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups")

# One package from both install components: the normal files and the Debian
# copyright file.
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

include(CPack)
