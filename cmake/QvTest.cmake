# qv_add_test(NAME SOURCES files... LIBS libs... [QT])
# One test program per unit or folder, registered with CTest. QT test programs get a main that
# creates a QApplication on the offscreen platform and the scripted message box.
#
# A test unit's cost is nearly all the parsing of the headers it includes (Qt, GoogleTest, the
# standard library), so the units of one test program are compiled together in batches of eight:
# the headers are parsed once per batch. Eight keeps the larger programs in two or three batches,
# so a parallel build still has work for every core, and a batch stays small enough that an edit to
# one test file does not recompile much besides it. Three programs of 36 units in all (printmodel,
# entry editor, platform) took 347 processor-seconds compiled alone and 171 in batches. Names local
# to one test file must therefore be unique within its program. QV_UNITY_BUILD=OFF compiles every
# unit alone, to find which one breaks a batch.
option(QV_UNITY_BUILD "Compile the units of each test program in batches" ON)
set(QV_UNITY_BATCH_SIZE 8)

function(qv_add_test name)
  cmake_parse_arguments(T "QT" "" "SOURCES;LIBS" ${ARGN})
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
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin
    QV_TEST_PROGRAM ON)
  if(QV_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
      UNITY_BUILD_BATCH_SIZE ${QV_UNITY_BATCH_SIZE})
  endif()
  target_compile_options(${name} PRIVATE ${QV_TEST_DEBUG_FLAGS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QV_BIN_DIR=${QV_BIN_DIR};QV_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    TIMEOUT 600)
endfunction()
