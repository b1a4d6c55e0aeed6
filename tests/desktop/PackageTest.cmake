# Builds the Debian package from the build folder into a folder of its own, checks its
# control fields and contents, and runs lintian on it: any error or warning fails.
# Run with -DBUILD_DIR=... -DCPACK=... -DDPKG_DEB=... -DLINTIAN=... -DWORK_DIR=...

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${CPACK} -G DEB -B ${WORK_DIR}
                WORKING_DIRECTORY ${BUILD_DIR} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cpack failed:\n${output}")
endif()
file(GLOB packages ${WORK_DIR}/ostrelle_*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one ostrelle_*.deb in ${WORK_DIR}, found: ${packages}")
endif()

function(expect_field field expected)
    execute_process(COMMAND ${DPKG_DEB} -f ${packages} ${field} OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT value MATCHES "${expected}")
        message(FATAL_ERROR "${field} is '${value}', expected to match '${expected}'")
    endif()
endfunction()

expect_field(Package "^ostrelle")
expect_field(Version "^1\\.2\\.0\\.20$")
expect_field(Maintainer "^Ostrelle authors <ostrelle@mail\\.example>$")
expect_field(Recommends "^xfonts-base$")
expect_field(Suggests "^xscreensaver \\| xsecurelock$")
foreach(dependency libsdl2-2.0-0 libjpeg62-turbo libmpg123-0 libx11-6 libqt6widgets6 fonts-dejavu-core)
    expect_field(Depends "(^|, )${dependency}( |,|$)")
endforeach()

execute_process(COMMAND ${DPKG_DEB} -c ${packages} OUTPUT_VARIABLE contents)
foreach(entry
        "./usr/bin/ostrelle"
        "./usr/bin/ostrelle-add-to-xscreensaver"
        "./usr/lib/ostrelle/modules/libostrelle-setup\\.so"
        "./usr/libexec/xscreensaver/ostrelle -> \\.\\./\\.\\./bin/ostrelle"
        "./usr/share/xscreensaver/config/ostrelle\\.xml"
        "./usr/share/applications/ostrelle\\.desktop"
        "./usr/share/applications/screensavers/ostrelle\\.desktop"
        "./usr/share/icons/hicolor/256x256/apps/ostrelle\\.png"
        "./usr/share/icons/hicolor/32x32/apps/ostrelle\\.png"
        "./usr/share/man/man6/ostrelle\\.6\\.gz"
        "./usr/share/man/man1/ostrelle-add-to-xscreensaver\\.1\\.gz"
        "./usr/share/doc/ostrelle/copyright"
        "./usr/share/doc/ostrelle/changelog\\.gz")
    # One listing line per entry; CMake's "$" only matches at the end of the whole text.
    string(REGEX MATCH "${entry}\n" found "${contents}")
    if(NOT found)
        message(FATAL_ERROR "the package lacks ${entry}:\n${contents}")
    endif()
endforeach()

# Debian's own checks: not a single error or warning (informational notes are allowed).
execute_process(COMMAND ${LINTIAN} --fail-on error,warning ${packages}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "lintian found errors or warnings:\n${output}")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "${packages}: fields, contents and lintian as expected")
