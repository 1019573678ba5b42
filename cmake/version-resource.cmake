# korvale_version_resource(TARGET DESCRIPTION): gives a Windows program a version resource
# with the project's version, so that Explorer's Details tab and installers can read it.
function(korvale_version_resource target description)
    get_target_property(KORVALE_PROGRAM_NAME ${target} OUTPUT_NAME)
    if(NOT KORVALE_PROGRAM_NAME)
        set(KORVALE_PROGRAM_NAME ${target})
    endif()
    set(KORVALE_FILE_DESCRIPTION "${description}")
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
    configure_file(${PROJECT_SOURCE_DIR}/res/version.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
endfunction()
