# The grid's file exports (.xls written here, .xlsx through libxlsxwriter, HTML, XML), through
# the read-only GridData interface. Included from this folder's CMakeLists.txt.
find_package(PkgConfig REQUIRED)
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)

add_library(tavolo_gridexport STATIC
    src/griddata.h
    src/gridexport.cpp src/gridexport.h
    src/gridfilewriter_p.h
    src/bytewriter.cpp src/bytewriter_p.h
    src/cellvalues.cpp src/cellvalues_p.h
    src/cfbwriter.cpp src/cfbwriter_p.h
    src/exportlog.cpp src/exportlog_p.h
    src/htmlexport.cpp src/htmlexport_p.h
    src/markupwriter.cpp src/markupwriter_p.h
    src/sharedstrings.cpp src/sharedstrings_p.h
    src/xlsxexport.cpp src/xlsxexport_p.h
    src/xlswriter.cpp src/xlswriter_p.h
    src/xmlexport.cpp src/xmlexport_p.h
)
add_library(Tavolo::GridExport ALIAS tavolo_gridexport)
kvn_target_defaults(tavolo_gridexport)
target_include_directories(tavolo_gridexport PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/src")
target_link_libraries(tavolo_gridexport PUBLIC Qt6::Core PRIVATE PkgConfig::XLSXWRITER Kvn::EngineCore)

if(KVN_BUILD_TESTS)
    # The test reads the HTML and XML back with libxml2.
    find_package(LibXml2 REQUIRED)
    # Its million-row case writes every format under the sanitizers: minutes on a busy machine,
    # more than Qt Test's five minutes per function allow.
    kvn_add_qtest(tst_gridexport
        SOURCES tests/tst_gridexport.cpp
        LIBRARIES Tavolo::GridExport LibXml2::LibXml2
        ENVIRONMENT QTEST_FUNCTION_TIMEOUT=1200000
        SMALL_FS)
    set_tests_properties(tst_gridexport PROPERTIES TIMEOUT 1500)
endif()
