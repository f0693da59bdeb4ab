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
#
# The batch files are our own rather than CMake's unity build: CMake 3.25 writes its batch files with
# the absolute paths of their units, so a clone in another folder missed the compiler cache for
# every batch. Ours include their units by paths relative to the batch file, the same in every clone.
# A unit marked SKIP_UNITY_BUILD_INCLUSION, and one that declares a Qt object (moc reads it as a
# unit of its own), is compiled alone.
option(QV_UNITY_BUILD "Compile the units of each test program in batches" ON)
set(QV_UNITY_BATCH_SIZE 8)

# The sources to compile for test program NAME: its batch files and the units compiled alone.
function(_qv_test_batches name out)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name}_batches)
  set(alone "")
  set(batched "")
  foreach(src IN LISTS ARGN)
    get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_source_file_property(skip ${abs} SKIP_UNITY_BUILD_INCLUSION)
    set(qtObject "")
    if(abs MATCHES "\\.cpp$")
      file(STRINGS ${abs} qtObject REGEX "Q_OBJECT")
    endif()
    if(NOT abs MATCHES "\\.cpp$" OR skip OR qtObject)
      list(APPEND alone ${abs})
    else()
      list(APPEND batched ${abs})
    endif()
  endforeach()
  set(batches "")
  list(LENGTH batched count)
  set(first 0)
  while(first LESS count)
    list(SUBLIST batched ${first} ${QV_UNITY_BATCH_SIZE} units)
    set(content "")
    foreach(unit IN LISTS units)
      file(RELATIVE_PATH rel ${dir} ${unit})
      string(APPEND content "#include \"${rel}\"\n")
    endforeach()
    math(EXPR index "${first} / ${QV_UNITY_BATCH_SIZE}")
    file(GENERATE OUTPUT ${dir}/batch_${index}.cpp CONTENT "${content}")
    list(APPEND batches ${dir}/batch_${index}.cpp)
    math(EXPR first "${first} + ${QV_UNITY_BATCH_SIZE}")
  endwhile()
  set_source_files_properties(${batches} PROPERTIES GENERATED ON)
  set(${out} ${batches} ${alone} PARENT_SCOPE)
endfunction()

function(qv_add_test name)
  cmake_parse_arguments(T "QT" "" "SOURCES;LIBS" ${ARGN})
  set(sources ${T_SOURCES})
  if(QV_UNITY_BUILD)
    _qv_test_batches(${name} sources ${T_SOURCES})
  endif()
  add_executable(${name} ${sources})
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
  target_compile_options(${name} PRIVATE ${QV_TEST_DEBUG_FLAGS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QV_BIN_DIR=${QV_BIN_DIR};QV_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    TIMEOUT 600)
endfunction()
