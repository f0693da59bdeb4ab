# Every target of ours compiles its units in batches of eight: a batch is one file of our own that
# includes its units, so the headers they share (Qt, GoogleTest, the standard library) are parsed
# once per batch instead of once per unit. A unit's cost is nearly all that parsing: three test
# programs of 36 units took 347 processor-seconds compiled alone and 171 in batches.
#
# - Eight keeps the larger targets in several batches, so a parallel build still has work for every
#   core, and a batch small enough that an edit to one file does not recompile much besides it.
# - Names local to one unit (an anonymous namespace, a static function, a using-directive, a macro)
#   therefore reach the units after it in its batch: they must be unique within their target.
#   QV_UNITY_BUILD=OFF compiles every unit alone, to find which one breaks a batch.
# - The batch files are our own rather than CMake's unity build: CMake 3.25 writes its batch files
#   with the absolute paths of their units, so a clone in another folder missed the compiler cache
#   for every batch. Ours include their units by paths relative to the batch file, the same in
#   every clone, and are rewritten only when their text changes.
# - Compiled alone: a unit marked SKIP_UNITY_BUILD_INCLUSION; one that declares a Qt object or
#   includes its moc output (moc reads it as a unit of its own); one with flags or definitions of its
#   own; a generated one; one outside the source tree; C units.
# - qv_compile_in_batches() runs once at the end of the configuration, when every target and its
#   sources are known, so a new target or unit needs nothing.
# - The same pass turns moc off for a target none of whose units or headers beside them declares a
#   Qt object: most test programs and the Qt-free libraries. Left on, each of them ran moc's scan
#   and compiled an empty moc unit, about 1.5 processor-seconds a target over two hundred targets.
# - A batch also compiles the moc output of its units' headers, after each unit, so that a target's
#   moc unit (mocs_compilation.cpp) is left empty rather than parsing the same headers once more.
# - Test code's batches (cmake/QvTest.cmake) hold sixteen: its units are compiled at -Og with line
#   tables only, so the headers are a larger share of each, and a test program of up to sixteen
#   files parses them once.
option(QV_UNITY_BUILD "Compile the units of each target in batches" ON)
set(QV_UNITY_BATCH_SIZE 8)
if(QV_SANITIZE)
  # The sanitizer trees are built whole by test.sh and seldom edited file by file, and at -O0 the
  # shared headers are the larger share of a batch: fewer, larger batches.
  set(QV_UNITY_BATCH_SIZE 16)
endif()
set(QV_TEST_UNITY_BATCH_SIZE 16)

# What moc looks for in a file: a Qt object declared there.
set(QV_QT_OBJECT_REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")

# True in OUT when FILE (absolute) exists and declares a Qt object.
function(_qv_declares_qt_object file out)
  set(qt "")
  if(EXISTS ${file} AND NOT IS_DIRECTORY ${file})
    file(STRINGS ${file} qt REGEX "${QV_QT_OBJECT_REGEX}" LIMIT_COUNT 1)
  endif()
  if(qt)
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

# True in OUT when SRC (absolute) of TARGET must be compiled alone.
function(_qv_compiled_alone target src out)
  set(alone OFF)
  if(NOT src MATCHES "\\.cpp$" OR NOT EXISTS ${src})
    set(alone ON)
  else()
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    if(rel MATCHES "^\\.\\./")
      set(alone ON)
    endif()
  endif()
  if(NOT alone)
    foreach(prop SKIP_UNITY_BUILD_INCLUSION GENERATED HEADER_FILE_ONLY COMPILE_OPTIONS COMPILE_FLAGS
                 COMPILE_DEFINITIONS INCLUDE_DIRECTORIES)
      get_source_file_property(value ${src} TARGET_DIRECTORY ${target} ${prop})
      if(value)
        set(alone ON)
        break()
      endif()
    endforeach()
  endif()
  if(NOT alone)
    file(STRINGS ${src} qt REGEX "${QV_QT_OBJECT_REGEX}|#include +[<\"](moc_[^>\"]*|[^>\"]*\\.moc)[>\"]")
    if(qt)
      set(alone ON)
    endif()
  endif()
  set(${out} ${alone} PARENT_SCOPE)
endfunction()

# True in OUT when moc has work in one of SOURCES (of a target in SRCDIR) or the header beside it.
function(_qv_needs_moc srcdir out)
  set(needs OFF)
  foreach(src IN LISTS ARGN)
    if(src MATCHES "\\$<")
      set(needs ON)
      break()
    endif()
    get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${srcdir})
    set(candidates ${abs})
    if(abs MATCHES "\\.cpp$")
      string(REGEX REPLACE "\\.cpp$" ".h" header ${abs})
      list(APPEND candidates ${header})
    endif()
    foreach(file IN LISTS candidates)
      _qv_declares_qt_object(${file} needs)
      if(needs)
        break()
      endif()
    endforeach()
    if(needs)
      break()
    endif()
  endforeach()
  set(${out} ${needs} PARENT_SCOPE)
endfunction()

# Every item TARGET links, directly or handed on through the interfaces of the targets it links
# (a private link of a static library hands on nothing but the link itself, $<LINK_ONLY:...>).
function(qv_linked_targets target out)
  get_target_property(links ${target} LINK_LIBRARIES)
  if(NOT links)
    set(links "")
  endif()
  set(seen "")
  set(queue ${links})
  while(queue)
    list(POP_FRONT queue item)
    if(item MATCHES "^\\$<LINK_ONLY:" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(TARGET ${item})
      get_target_property(more ${item} INTERFACE_LINK_LIBRARIES)
      if(more)
        list(APPEND queue ${more})
      endif()
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(_qv_batch_target target)
  get_target_property(type ${target} TYPE)
  get_target_property(imported ${target} IMPORTED)
  if(imported OR NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  if(NOT sources)
    return()
  endif()
  get_target_property(srcdir ${target} SOURCE_DIR)
  get_target_property(bindir ${target} BINARY_DIR)
  get_target_property(automoc ${target} AUTOMOC)
  if(automoc)
    _qv_needs_moc(${srcdir} automoc ${sources})
    if(NOT automoc)
      set_property(TARGET ${target} PROPERTY AUTOMOC OFF)
    endif()
  endif()
  set(dir ${bindir}/${target}_batches)

  set(kept "")
  set(batched "")
  foreach(src IN LISTS sources)
    if(src MATCHES "\\$<")
      list(APPEND kept ${src})
      continue()
    endif()
    get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${srcdir})
    _qv_compiled_alone(${target} ${abs} alone)
    if(alone)
      list(APPEND kept ${abs})
    else()
      list(APPEND batched ${abs})
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()

  # moc finds a unit's Qt objects in the header of the same name beside it; with the unit gone from
  # the target's sources, the header is named instead.
  if(automoc)
    foreach(unit IN LISTS batched)
      string(REGEX REPLACE "\\.cpp$" ".h" header ${unit})
      if(EXISTS ${header} AND NOT header IN_LIST kept)
        list(APPEND kept ${header})
      endif()
    endforeach()
  endif()

  # A unit whose header declares a Qt object takes that header's moc output into its batch, so the
  # output is compiled with the headers the batch parses anyway instead of in a unit of its own
  # (mocs_compilation.cpp parsed Qt's headers and the target's again, about six processor-seconds a
  # target). moc looks for the header in the target's include folders, so a header outside them
  # (its own and those the targets it links hand on) stays with mocs_compilation.cpp, as does a base
  # name two headers of the target share (moc would give both outputs one name).
  set(moc_units "")
  if(automoc)
    get_target_property(includes ${target} INCLUDE_DIRECTORIES)
    qv_linked_targets(${target} linked)
    foreach(link IN LISTS linked)
      if(TARGET ${link})
        get_target_property(more ${link} INTERFACE_INCLUDE_DIRECTORIES)
        if(more)
          list(APPEND includes ${more})
        endif()
      endif()
    endforeach()
    set(moc_names "")
    set(twice "")
    foreach(unit IN LISTS batched)
      string(REGEX REPLACE "\\.cpp$" ".h" header ${unit})
      _qv_declares_qt_object(${header} qt)
      get_filename_component(folder ${header} DIRECTORY)
      if(qt AND folder IN_LIST includes)
        get_filename_component(name ${header} NAME_WE)
        if(name IN_LIST moc_names)
          list(APPEND twice ${name})
        endif()
        list(APPEND moc_names ${name})
        list(APPEND moc_units ${unit})
      endif()
    endforeach()
    foreach(unit IN LISTS moc_units)
      get_filename_component(name ${unit} NAME_WE)
      if(name IN_LIST twice)
        list(REMOVE_ITEM moc_units ${unit})
      endif()
    endforeach()
  endif()

  set(size ${QV_UNITY_BATCH_SIZE})
  get_target_property(test_code ${target} QV_TEST_CODE)
  if(test_code)
    set(size ${QV_TEST_UNITY_BATCH_SIZE})
  endif()
  set(batches "")
  set(first 0)
  while(first LESS count)
    list(SUBLIST batched ${first} ${size} units)
    set(content "")
    foreach(unit IN LISTS units)
      file(RELATIVE_PATH rel ${dir} ${unit})
      string(APPEND content "#include \"${rel}\"\n")
      if(unit IN_LIST moc_units)
        get_filename_component(name ${unit} NAME_WE)
        string(APPEND content "#include \"moc_${name}.cpp\"\n")
      endif()
    endforeach()
    math(EXPR index "${first} / ${size}")
    file(CONFIGURE OUTPUT ${dir}/batch_${index}.cpp CONTENT "${content}" @ONLY)
    list(APPEND batches ${dir}/batch_${index}.cpp)
    math(EXPR first "${first} + ${size}")
  endwhile()
  set_property(TARGET ${target} PROPERTY SOURCES ${batches} ${kept})
endfunction()

function(_qv_every_target dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _qv_every_target(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(qv_compile_in_batches)
  if(NOT QV_UNITY_BUILD)
    return()
  endif()
  _qv_every_target(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    _qv_batch_target(${t})
  endforeach()
endfunction()
