# The workbench never waits by spinning the event loop: runs, loads, connections and exports
# report by signals, and a nested loop is where a second command slips in half-way through the
# first. Fails naming every line that calls processEvents or makes a QEventLoop, outside tests.
# The one loop left is the 50 ms closing animation of a sheet, which takes no user input.
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE sources "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.h")
list(FILTER sources EXCLUDE REGEX "/tests/")
set(allowed "shell/frmquery.cpp")
set(found "")
foreach(source IN LISTS sources)
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
    file(STRINGS "${source}" lines REGEX "processEvents|QEventLoop")
    foreach(line IN LISTS lines)
        if(line MATCHES "processEvents" OR NOT name IN_LIST allowed)
            string(STRIP "${line}" line)
            string(APPEND found "\n  ${name}: ${line}")
        endif()
    endforeach()
endforeach()
if(found)
    message(FATAL_ERROR "the workbench waits in an event loop of its own:${found}")
endif()
message(STATUS "no waiting loops in ${SOURCE_DIR}")
