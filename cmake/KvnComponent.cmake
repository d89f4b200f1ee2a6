# kvn_add_component(target
#                   PROGIDS id ...
#                   SOURCES a.cpp a.h ...
#                   [LIBRARIES lib ...]
#                   [OUTPUT_DIRECTORY dir]
#                   [NO_INSTALL])
#
# A component library: a Qt plug-in whose metadata lists the programmatic identifiers it
# creates, so that kvn::ComponentRegistry finds it without loading it. The metadata is written
# to <target>.json in a folder on the target's include path; the factory class declares
#
#     Q_PLUGIN_METADATA(IID KvnComponentFactory_iid FILE "<target>.json")
#
# The plug-in goes to KVN_COMPONENT_BUILD_DIR (or OUTPUT_DIRECTORY) in the build tree and is
# installed to KVN_INSTALL_COMPONENTDIR unless NO_INSTALL is given.
function(kvn_add_component target)
    cmake_parse_arguments(ARG "NO_INSTALL" "OUTPUT_DIRECTORY" "PROGIDS;SOURCES;LIBRARIES" ${ARGN})
    if(NOT ARG_PROGIDS)
        message(FATAL_ERROR "kvn_add_component(${target}): PROGIDS is required")
    endif()
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "kvn_add_component(${target}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT ARG_OUTPUT_DIRECTORY)
        set(ARG_OUTPUT_DIRECTORY "${KVN_COMPONENT_BUILD_DIR}")
    endif()

    set(ids "")
    foreach(id IN LISTS ARG_PROGIDS)
        if(ids)
            string(APPEND ids ", ")
        endif()
        string(APPEND ids "\"${id}\"")
    endforeach()
    set(metadata_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_metadata")
    file(CONFIGURE OUTPUT "${metadata_dir}/${target}.json"
         CONTENT "{ \"progIds\": [@ids@] }\n" @ONLY)

    # Sources passed to qt_add_plugin itself are dropped by Qt 6.4; add them afterwards.
    qt_add_plugin(${target})
    target_sources(${target} PRIVATE ${ARG_SOURCES})
    kvn_target_defaults(${target})
    target_include_directories(${target} PRIVATE "${metadata_dir}")
    target_link_libraries(${target} PRIVATE Kvn::Component ${ARG_LIBRARIES})
    set_target_properties(${target} PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY "${ARG_OUTPUT_DIRECTORY}")
    if(NOT ARG_NO_INSTALL)
        kvn_install(${target} "${KVN_INSTALL_COMPONENTDIR}")
    endif()
endfunction()
