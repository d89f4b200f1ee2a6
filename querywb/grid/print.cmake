# Printing and print preview of a result grid, through the read-only GridData interface.
add_library(tavolo_gridprint STATIC
    src/griddata.h
    src/gridpreview.cpp src/gridpreview.h
    src/gridprinter.cpp src/gridprinter.h src/gridprintsettings.h
)
add_library(Tavolo::GridPrint ALIAS tavolo_gridprint)
kvn_target_defaults(tavolo_gridprint)
target_include_directories(tavolo_gridprint PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/src")
target_link_libraries(tavolo_gridprint PUBLIC Qt6::Widgets Qt6::PrintSupport)

if(KVN_BUILD_TESTS)
    kvn_add_qtest(tst_gridprinter SOURCES tests/tst_gridprinter.cpp LIBRARIES Tavolo::GridPrint)
endif()
