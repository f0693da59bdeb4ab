# qv_add_test(NAME SOURCES files... LIBS libs... [QT] [PARTS filters...] [ONLY filter])
# One test program per unit or folder, registered with CTest. QT test programs get a main that
# creates a QApplication on the offscreen platform and the scripted message box.
#
# Its units are compiled in batches like every other target's (cmake/QvBatches.cmake), so names
# local to one test file must be unique within its program.
#
# PARTS runs the program as several CTest tests, so that its longest cases run beside the rest
# instead of after them: one test NAME_partN for each GoogleTest filter, and NAME for every case
# no filter names. Each part is a process of its own, so cases that share a fixture written once
# per program belong in one part.
#
# ONLY registers only the cases of one GoogleTest filter: a tree that builds part of the program
# (the sanitizer tree) runs the cases it builds for.
#
# Every CTest test of a program writes GoogleTest's report of its cases, skips and their reasons
# included, to QV_TEST_REPORTS/gtest/NAME.xml (qv_gtest_report); test.sh sums the skips up from them.

set(QV_TEST_REPORTS ${CMAKE_BINARY_DIR}/test-reports)

# qv_gtest_report(VAR TEST): sets VAR to the argument that makes a GoogleTest program run as CTest
# test TEST write its report, one file per CTest test, so that parts of one program run side by side
# never write over each other's.
function(qv_gtest_report var test)
  set(${var} --gtest_output=xml:${QV_TEST_REPORTS}/gtest/${test}.xml PARENT_SCOPE)
endfunction()

function(qv_add_test name)
  cmake_parse_arguments(T "QT" "ONLY" "SOURCES;LIBS;PARTS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  if(T_QT)
    target_link_libraries(${name} PRIVATE QvTestMainQt)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  if(TARGET QvTestOverrides)
    target_link_libraries(${name} PRIVATE QvTestOverrides)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  qv_test_code(${name})
  set(tests ${name})
  qv_gtest_report(report ${name})
  if(T_ONLY)
    add_test(NAME ${name} COMMAND ${name} --gtest_filter=${T_ONLY} ${report})
  elseif(T_PARTS)
    list(JOIN T_PARTS ":" named)
    add_test(NAME ${name} COMMAND ${name} --gtest_filter=-${named} ${report})
    set(n 0)
    foreach(filter IN LISTS T_PARTS)
      math(EXPR n "${n} + 1")
      qv_gtest_report(report ${name}_part${n})
      add_test(NAME ${name}_part${n} COMMAND ${name} --gtest_filter=${filter} ${report})
      list(APPEND tests ${name}_part${n})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name} ${report})
  endif()
  set_tests_properties(${tests} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QV_BIN_DIR=${QV_BIN_DIR};QV_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    TIMEOUT 600)
endfunction()

# qv_test_code(TARGET)
# Compiles TARGET as test code: a test program, or the doubles and samples the test programs link.
# Test code takes the test flags (QV_TEST_COMPILE_FLAGS, cmake/QvBuildSpeed.cmake), the test batch
# size (cmake/QvBatches.cmake) and the test programs' precompiled headers when those are on.
function(qv_test_code target)
  set_target_properties(${target} PROPERTIES QV_TEST_CODE ON)
  target_compile_options(${target} PRIVATE ${QV_TEST_COMPILE_FLAGS})
endfunction()
