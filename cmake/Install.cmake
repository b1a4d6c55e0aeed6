# The installed layout, relative to the install prefix (/usr for the Debian package):
#   bin/ostrelle                               the program
#   bin/ostrelle-add-to-xscreensaver           puts Ostrelle on a user's XScreenSaver list
#   lib/ostrelle/modules/libostrelle-setup.so  the Setup dialog's module (LinuxWin32 looks
#                                              there, from the program's own folder); a
#                                              folder of its own below lib/, which the
#                                              linker cache never reads
#   libexec/xscreensaver/ostrelle              where XScreenSaver looks for savers: a
#                                              relative link to the program
#   share/xscreensaver/config/ostrelle.xml     the saver's entry in XScreenSaver's settings
#   share/applications/ostrelle.desktop        opens the Setup dialog
#   share/applications/screensavers/ostrelle.desktop
#                                              the saver's entry in MATE's screen saver,
#                                              run through the hack folder's link
#   share/icons/hicolor/{32x32,256x256}/apps/ostrelle.png
#   share/man/man6/ostrelle.6.gz, share/man/man1/ostrelle-add-to-xscreensaver.1.gz
#   share/doc/ostrelle/copyright, share/doc/ostrelle/changelog.gz

set(OSTRELLE_DESKTOP_DIR ${PROJECT_SOURCE_DIR}/app/desktop)
# Must match the library folder compiled into ostrelle_win32 (OSTRELLE_PKGLIBDIR).
set(OSTRELLE_INSTALL_PKGLIBDIR ${CMAKE_INSTALL_LIBDIR}/ostrelle/modules)
set(OSTRELLE_INSTALL_HACKDIR ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)

install(TARGETS ostrelle RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The link is made in the build tree and installed as a link. Relative, so it holds
# under any prefix and inside the package's staging folder.
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
    set(ostrelle_link_target ${CMAKE_INSTALL_BINDIR}/ostrelle)
elseif(IS_ABSOLUTE "${OSTRELLE_INSTALL_HACKDIR}")
    set(ostrelle_link_target ${CMAKE_INSTALL_FULL_BINDIR}/ostrelle)
else()
    file(RELATIVE_PATH ostrelle_link_target
         /prefix/${OSTRELLE_INSTALL_HACKDIR} /prefix/${CMAKE_INSTALL_BINDIR}/ostrelle)
endif()
set(ostrelle_link ${CMAKE_BINARY_DIR}/desktop/xscreensaver/ostrelle)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/desktop/xscreensaver)
file(CREATE_LINK ${ostrelle_link_target} ${ostrelle_link} SYMBOLIC)
install(FILES ${ostrelle_link} DESTINATION ${OSTRELLE_INSTALL_HACKDIR})

install(TARGETS ostrelle_setup LIBRARY DESTINATION ${OSTRELLE_INSTALL_PKGLIBDIR})

install(FILES ${OSTRELLE_DESKTOP_DIR}/ostrelle.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
install(FILES ${OSTRELLE_DESKTOP_DIR}/ostrelle.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# MATE's screen saver lists the entries of this folder and runs a saver only from its hack
# folders, so the entry names /usr/libexec/xscreensaver/ostrelle whatever the prefix.
install(FILES ${OSTRELLE_DESKTOP_DIR}/screensavers/ostrelle.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers)
install(FILES ${OSTRELLE_ASSET_DIR}/icon/ostrelle.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES ${OSTRELLE_DESKTOP_DIR}/ostrelle-32.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME ostrelle.png)
install(PROGRAMS ${OSTRELLE_DESKTOP_DIR}/ostrelle-add-to-xscreensaver
        DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages and the change log are installed compressed, as Debian asks; -n leaves the
# name and time out, so the same text always gives the same bytes.
find_program(OSTRELLE_GZIP gzip REQUIRED)
set(ostrelle_compressed)
foreach(source ostrelle.6 ostrelle-add-to-xscreensaver.1 debian/changelog)
    get_filename_component(name ${source} NAME)
    set(compressed ${CMAKE_BINARY_DIR}/desktop/${name}.gz)
    add_custom_command(OUTPUT ${compressed}
        COMMAND ${OSTRELLE_GZIP} -9 -n -c ${OSTRELLE_DESKTOP_DIR}/${source} > ${compressed}
        DEPENDS ${OSTRELLE_DESKTOP_DIR}/${source} VERBATIM)
    list(APPEND ostrelle_compressed ${compressed})
endforeach()
add_custom_target(ostrelle_compressed_docs ALL DEPENDS ${ostrelle_compressed})
install(FILES ${CMAKE_BINARY_DIR}/desktop/ostrelle.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_BINARY_DIR}/desktop/ostrelle-add-to-xscreensaver.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${OSTRELLE_DESKTOP_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/desktop/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ostrelle)
