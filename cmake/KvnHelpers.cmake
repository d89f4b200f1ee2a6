# Shared build settings of the family: warnings, sanitizers, tests.

set(KVN_TESTDATA_DIR "${CMAKE_SOURCE_DIR}/../shared/testdata" CACHE PATH
    "Data files from elsewhere used by tests; tests that need them skip when it is absent")

function(kvn_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
    if(KVN_WARNINGS_AS_ERRORS)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_URL_CAST_FROM_STRING
                                                 QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
endfunction()

if(KVN_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

if(KVN_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address)
endif()

# kvn_install_rpath_for(<variable> <install dir>)
# The RPATH with which a file installed to <install dir> (relative to the prefix) finds the
# family's private libraries in KVN_INSTALL_PRIVLIBDIR, relative to its own place so that an
# installation can be moved.
function(kvn_install_rpath_for variable installdir)
    file(RELATIVE_PATH rel "/${installdir}" "/${KVN_INSTALL_PRIVLIBDIR}")
    if(rel STREQUAL "")
        set(${variable} "$ORIGIN" PARENT_SCOPE)
    else()
        set(${variable} "$ORIGIN/${rel}" PARENT_SCOPE)
    endif()
endfunction()

# kvn_install(target <install dir>)
# Installs a program, plug-in or private library to <install dir> with the RPATH that finds the
# family's libraries from there. A private library gets no development symlink.
function(kvn_install target installdir)
    kvn_install_rpath_for(rpath "${installdir}")
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${rpath}")
    install(TARGETS ${target}
            RUNTIME DESTINATION "${installdir}"
            LIBRARY DESTINATION "${installdir}" NAMELINK_SKIP)
endfunction()

# kvn_add_private_library(target ALIAS name EXPORT_DEFINE define SOURCES a.cpp a.h ...)
# One of the family's shared libraries: built with the family's warnings, exporting what its
# export macro marks (EXPORT_DEFINE is defined while it is built), its src/ folder on the include
# path of whoever links it, versioned, and installed to the private library folder. Links and
# further definitions are the caller's.
function(kvn_add_private_library target)
    cmake_parse_arguments(ARG "" "ALIAS;EXPORT_DEFINE" "SOURCES" ${ARGN})
    add_library(${target} SHARED ${ARG_SOURCES})
    add_library(${ARG_ALIAS} ALIAS ${target})
    kvn_target_defaults(${target})
    target_compile_definitions(${target} PRIVATE ${ARG_EXPORT_DEFINE})
    target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/src")
    set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION 0)
    kvn_install(${target} "${KVN_INSTALL_PRIVLIBDIR}")
endfunction()

# Leaks are reported by every test; cmake/lsan.supp names the few inside system libraries.
set(KVN_LSAN_OPTIONS
    "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0")

# kvn_add_qtest(tst_name SOURCES a.cpp ... LIBRARIES lib ... [ENVIRONMENT VAR=VALUE ...] [LABELS l ...]
#               [SMALL_FS])
# One Qt Test executable and its ctest entry; windows run on the offscreen platform. SMALL_FS runs
# it with a small file system of its own to fill (cmake/testsupport/kvnsmallfs.h).
function(kvn_add_qtest name)
    cmake_parse_arguments(ARG "SMALL_FS" "" "SOURCES;LIBRARIES;ENVIRONMENT;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    kvn_target_defaults(${name})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBRARIES})
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/testsupport")
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    if(ARG_SMALL_FS)
        add_test(NAME ${name} COMMAND "${PROJECT_SOURCE_DIR}/cmake/run-with-small-fs.sh"
                                      $<TARGET_FILE:${name}>)
    else()
        add_test(NAME ${name} COMMAND ${name})
    endif()
    set(env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 "${KVN_LSAN_OPTIONS}"
            KVN_TESTDATA=${KVN_TESTDATA_DIR} ${ARG_ENVIRONMENT})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
    if(ARG_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
endfunction()
