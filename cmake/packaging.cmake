# What `cmake --install` puts where, and the packages `cpack` makes of it: on Linux the
# command-line tool with its manual page (a Debian package), for Windows the programs with a
# read-me and the licences of everything linked into them (a zip).

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_PACKAGE_NAME korvale)
set(CPACK_PACKAGE_VENDOR "Korvale developers")
set(CPACK_PACKAGE_CONTACT "Korvale developers <developers@korvale.example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://korvale.example.org/)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert level-editor maps between Half-Life and Quake 3")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Korvale converts the text of level-editor map files between Half-Life maps,"
    "whose brush faces are in the Valve 220 layout with the texture axes in"
    "square brackets, and Quake 3 maps, whose brush faces carry eight numbers"
    "after the texture name."
    ""
    "It streams a map line by line: it rewrites brush faces and light keys, drops"
    "the entity keys the target game has no use for, and copies every other line"
    "byte for byte. Numbers are read and written by the tool's own rules, the"
    "same on every platform.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
    # Each text for Windows readers gets CR LF line ends; a template (.in) gets its @VARIABLES@.
    function(korvale_windows_text source destination)
        file(READ ${source} text)
        if(source MATCHES "\\.in$")
            string(CONFIGURE "${text}" text @ONLY)
        endif()
        string(REPLACE "\n" "\r\n" text "${text}")
        file(WRITE ${destination} "${text}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    endfunction()

    # The window, and the console build of the command-line tool where this build makes one.
    set(programs korvale)
    set(KORVALE_README_CLI "")
    if(TARGET korvale-cli)
        list(APPEND programs korvale-cli)
        korvale_version_resource(korvale-cli "Korvale map converter (command line)")
        file(READ ${PROJECT_SOURCE_DIR}/packaging/windows/README-cli.txt KORVALE_README_CLI)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                     ${PROJECT_SOURCE_DIR}/packaging/windows/README-cli.txt)
    endif()

    set(text_dir ${PROJECT_BINARY_DIR}/package-texts)
    korvale_windows_text(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in ${text_dir}/README.txt)
    korvale_windows_text(${PROJECT_SOURCE_DIR}/LICENSE ${text_dir}/LICENSE.txt)
    # The programs are linked statically: the mingw-w64 CRT and winpthreads, and GCC's libgcc and
    # libstdc++, are inside them, so their notices ship beside them. Debian's copyright files of
    # the packages that hold those libraries carry the notices in full.
    string(REPLACE "_" "-" debian_arch ${CMAKE_SYSTEM_PROCESSOR})
    set(KORVALE_MINGW_RUNTIME_COPYRIGHT /usr/share/doc/mingw-w64-${debian_arch}-dev/copyright
        CACHE FILEPATH "Licences of the mingw-w64 runtime linked into the Windows programs")
    set(KORVALE_GCC_RUNTIME_COPYRIGHT /usr/share/doc/gcc-mingw-w64-${debian_arch}-posix/copyright
        CACHE FILEPATH "Licences of GCC's runtime libraries linked into the Windows programs")
    korvale_windows_text(${KORVALE_MINGW_RUNTIME_COPYRIGHT} ${text_dir}/LICENSE-mingw-w64-runtime.txt)
    korvale_windows_text(${KORVALE_GCC_RUNTIME_COPYRIGHT} ${text_dir}/LICENSE-gcc-runtime.txt)

    install(TARGETS ${programs} RUNTIME DESTINATION .)
    install(FILES ${text_dir}/README.txt ${text_dir}/LICENSE.txt ${text_dir}/LICENSE-mingw-w64-runtime.txt
                  ${text_dir}/LICENSE-gcc-runtime.txt
            DESTINATION .)

    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        set(KORVALE_WINDOWS_PACKAGE korvale-${PROJECT_VERSION}-win32)
    else()
        set(KORVALE_WINDOWS_PACKAGE korvale-${PROJECT_VERSION}-win64)
    endif()
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME ${KORVALE_WINDOWS_PACKAGE})

    # The zip as a user unpacks it: its files, the programs' kind, imports and versions. It is
    # tested where it is made, also in a build without the other tests.
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        enable_testing()
        # Debian's own Python, which has python3-pefile.
        find_program(KORVALE_DEBIAN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
        add_test(NAME windows_zip
                 COMMAND ${KORVALE_DEBIAN_PYTHON} -B ${PROJECT_SOURCE_DIR}/packaging/windows/check_zip.py
                         --cpack ${CMAKE_CPACK_COMMAND} --config ${PROJECT_BINARY_DIR}/CPackConfig.cmake
                         --package ${KORVALE_WINDOWS_PACKAGE} --version ${PROJECT_VERSION}
                         --objdump ${CMAKE_OBJDUMP} --programs ${programs})
    endif()
else()
    include(GNUInstallDirs)
    install(TARGETS korvale RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_BINARY_DIR}/cli/korvale.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

    # The Debian changelog names the version it describes: it must be this one.
    file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog changelog_top LIMIT_COUNT 1)
    if(NOT changelog_top MATCHES "^korvale \\(${PROJECT_VERSION}\\) ")
        message(FATAL_ERROR "packaging/debian/changelog starts with '${changelog_top}', "
                            "not with version ${PROJECT_VERSION}")
    endif()
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
                       COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/debian/changelog > changelog.gz
                       DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
                       WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
    add_custom_target(korvale_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
    install(FILES README.md LICENSE packaging/debian/copyright ${PROJECT_BINARY_DIR}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DOCDIR})

    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)
