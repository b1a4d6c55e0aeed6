# The Debian package: `cpack -G DEB` in the build folder makes ostrelle_<version>_<arch>.deb
# from the install rules of Install.cmake, installed under /usr.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ostrelle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ostrelle authors")
set(CPACK_PACKAGE_CONTACT "Ostrelle authors <ostrelle@mail.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "coastal scene at dusk as a screen saver")
# Lines of the long description stay within 80 columns in the control file.
set(CPACK_PACKAGE_DESCRIPTION
    "A sea rolling under a dusk sky, rocks and up to ten seagulls, on every monitor.\n\
Runs under XScreenSaver (ostrelle-add-to-xscreensaver lists it there) and\n\
xsecurelock (XSECURELOCK_SAVER=/usr/libexec/xscreensaver/ostrelle), or on its\n\
own. Its Setup dialog (ostrelle /c) or its command-line options choose the\n\
seagulls, a clock, the sea sound and a brightness pulse.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver | xsecurelock")
# The X core fonts the saver's message boxes are drawn with.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xfonts-base")

# The libraries come from what the program and the Setup module link (dpkg-shlibdeps, in
# dpkg-dev); the font is read at run time by the Setup dialog, so it is named here.
find_program(OSTRELLE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(OSTRELLE_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "libsdl2-2.0-0, libjpeg62-turbo, libmpg123-0, libx11-6, libdbus-1-3, libqt6widgets6, fonts-dejavu-core")
endif()

include(CPack)
