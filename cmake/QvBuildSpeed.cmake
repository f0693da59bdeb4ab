# What keeps a clean build cheap: a fast linker, lighter debug information for what is not the
# program, and precompiled headers where they pay. None of it changes which warnings are given.
#
# - Linker: mold when installed, else lld; both link the test programs several times faster than
#   the default BFD linker with the same output.
# - Debug information goes into a .dwo file beside each object (-gsplit-dwarf) in the trees that are
#   not sanitized. The program keeps all of it (the debugger reads the .dwo files from the build
#   tree); what a link copies into each executable shrinks to the line tables and an index. Every
#   test program and bench links the program's libraries, and copying their full debug information
#   took about three processor-seconds a link, ten times the rest of the link. Like the rest of the
#   debug information (CMakeLists.txt, the compiler cache), an object names the .dwo file by the
#   folder that compiled it first.
# - Test code (the test programs, and the doubles and samples they link: qv_test_code() in
#   cmake/QvTest.cmake) carries line tables only (-g1): a backtrace still names file and line, and
#   the objects and links are a third smaller. The program and its libraries keep full -g. The
#   sample-data writers (tools/) and the benches carry line tables only too: they are not the
#   program, and a profile or a backtrace of them needs no more.
# - In the sanitizer tree (a Debug build) the sample-data writers (tools/) are optimised with -O1,
#   as AddressSanitizer's own guide advises for speed, and stay instrumented. The search library's
#   tests write their directories and dictionaries through them, and at -O0 that writing was most
#   of their time: the tree's tests took 164 processor-seconds, about 140 with the writers at -O1,
#   and its longest test program 50 s instead of 31-45 s. The code the tests read through (the
#   search library, the program's readers) stays at -O0.
# - Test code is optimised with -Og where the tree optimises at all: the code under test is the
#   libraries', compiled as the program ships them, and a test file's assertions gain nothing from
#   -O2 but its cost (three test batches took 71 processor-seconds at -O2, 41 at -Og). -Og still
#   runs the flow analysis behind the uninitialised-value warnings.
# - Precompiled headers (option QV_PRECOMPILED_HEADERS, off by default): two shared sets, compiled
#   once per build tree by the targets QvPchQt and QvPchQtTest, reused (REUSE_FROM) by every
#   Qt-based target. GCC takes a precompiled header only when the flags that shape it agree, which
#   they do inside one tree (same -O, -std, -fPIC and Qt defines); qv_apply_precompiled_headers()
#   picks the targets at the end of the configuration, so a new target needs nothing. Targets built
#   with hidden visibility (the search library's deliverable) keep their own headers: a header
#   parsed with default visibility would export its inline functions from them.
#   They are off because on the machines we build on they cost more than they save: GCC reads the
#   whole set (about 200 MB, and a set of Qt Core alone is still over 100 MB) into every unit that
#   uses it, and the kernel's share of that outweighs the parsing saved. Forty units drawn from the
#   tree, eight at a time, took 517 processor-seconds with them against 351 without (user time
#   nearly equal, system time 223 s against 46 s); two at a time, 121 against 113. One unit at a
#   time on an idle machine they did save about a third, so a machine whose page faults are cheap
#   may turn them on.
# - moc runs without the compiler's own include folders (qv_moc_without_system_headers()). AUTOMOC
#   hands moc those folders as well, so moc read the standard library's headers behind every Qt
#   header it followed: about 0.4 s a header, and some 50 processor-seconds a tree for its 89
#   headers, on every build, since no cache holds moc's output. Without them a header takes a
#   quarter of that. moc still reads our headers and Qt's, for their macros and the includes that
#   Qt's headers ask moc to add (Q_MOC_INCLUDE), and its output was the same, byte for byte, for
#   every header of the tree. The standard library declares nothing moc looks for.

# Static libraries get their symbol index as ar writes them (s), instead of from ranlib reading the
# archive again afterwards: half the time of each of about 120 archives a tree.
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcs <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qs <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_FINISH "")
endforeach()

if(NOT QV_LINKER_CHOSEN)
  find_program(QV_MOLD mold)
  find_program(QV_LLD ld.lld)
  if(QV_MOLD)
    set(QV_LINKER mold)
  elseif(QV_LLD)
    set(QV_LINKER lld)
  endif()
  set(QV_LINKER_CHOSEN ON)
endif()
if(QV_LINKER)
  add_link_options(-fuse-ld=${QV_LINKER})
endif()
# mold 1.10 (Debian 12's) may put a one-byte .tbss, which opens the RELRO segment, on a page that no
# LOAD segment maps, as the text grows: ld.so then cannot protect it and the program does not start
# ("cannot apply additional memory protection after relocation"). Each loadable segment on pages of
# its own keeps RELRO inside its segment.
if(QV_LINKER STREQUAL "mold")
  add_link_options(-Wl,-z,separate-loadable-segments)
endif()

if(NOT QV_SANITIZE AND CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Debug)$")
  add_compile_options(-gsplit-dwarf)
endif()

set(QV_TOOL_COMPILE_FLAGS -g1)
if(QV_SANITIZE AND CMAKE_BUILD_TYPE STREQUAL "Debug")
  list(APPEND QV_TOOL_COMPILE_FLAGS -O1)
endif()

set(QV_TEST_COMPILE_FLAGS -g1)
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  list(APPEND QV_TEST_COMPILE_FLAGS -Og)
endif()

set(QV_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)

# The producers; called once Qt and GoogleTest are found.
option(QV_PRECOMPILED_HEADERS "Compile the standard library's and Qt's headers once per tree" OFF)

function(qv_add_precompiled_header_targets)
  if(NOT QV_PRECOMPILED_HEADERS)
    return()
  endif()
  add_library(QvPchQt OBJECT ${QV_PCH_DIR}/PchAnchor.cpp)
  set_target_properties(QvPchQt PROPERTIES AUTOMOC OFF)
  target_link_libraries(QvPchQt PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets)
  target_precompile_headers(QvPchQt PRIVATE ${QV_PCH_DIR}/QvPchQt.h)

  add_library(QvPchQtTest OBJECT ${QV_PCH_DIR}/PchAnchor.cpp)
  set_target_properties(QvPchQtTest PROPERTIES AUTOMOC OFF)
  target_link_libraries(QvPchQtTest PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets GTest::gtest GTest::gmock)
  target_compile_options(QvPchQtTest PRIVATE ${QV_TEST_COMPILE_FLAGS})
  target_precompile_headers(QvPchQtTest PRIVATE ${QV_PCH_DIR}/QvPchTest.h)
endfunction()

# True in OUT when TARGET compiles against Qt Widgets: it links the module itself, or a target of
# ours whose interface carries it (a private link of a static library does not bring Qt's
# headers). GCC takes a precompiled header only where the macros defined when it was made are
# defined again, so a unit that sees Qt Core or Gui alone (no QT_WIDGETS_LIB) parses its headers.
function(_qv_compiles_against_qt target out)
  qv_linked_targets(${target} linked)
  if("Qt6::Widgets" IN_LIST linked)
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

function(qv_apply_precompiled_headers)
  if(NOT TARGET QvPchQt)
    return()
  endif()
  _qv_every_target(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    if(t MATCHES "^QvPch")
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(own ${t} PRECOMPILE_HEADERS)
    get_target_property(reuse ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(visibility ${t} CXX_VISIBILITY_PRESET)
    get_target_property(options ${t} COMPILE_OPTIONS)
    if(own OR reuse OR visibility STREQUAL "hidden" OR options MATCHES "-fvisibility")
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    if(NOT sources MATCHES "\\.cpp")
      continue()
    endif()
    _qv_compiles_against_qt(${t} qt)
    if(NOT qt)
      continue()
    endif()
    get_target_property(test_flags ${t} QV_TEST_CODE)
    if(test_flags)
      target_precompile_headers(${t} REUSE_FROM QvPchQtTest)
    else()
      target_precompile_headers(${t} REUSE_FROM QvPchQt)
    endif()
  endforeach()
endfunction()

# Runs every AUTOMOC target's moc through a wrapper (cmake/moc-without-system-headers.sh.in) that
# drops the compiler's implicit include folders from its arguments; see the top of this file.
# Called at the end of the configuration, when every target is known.
function(qv_moc_without_system_headers)
  if(NOT TARGET Qt6::moc)
    return()
  endif()
  get_target_property(QV_REAL_MOC Qt6::moc LOCATION)
  set(dropped "")
  foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    list(APPEND dropped "'-I${dir}'")
  endforeach()
  if(NOT dropped)
    return()
  endif()
  list(JOIN dropped "|" QV_MOC_DROPPED_INCLUDES)
  set(wrapper ${CMAKE_BINARY_DIR}/qv-moc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/moc-without-system-headers.sh.in ${wrapper} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  _qv_every_target(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(automoc ${t} AUTOMOC)
    if(automoc)
      set_target_properties(${t} PROPERTIES AUTOMOC_EXECUTABLE ${wrapper})
    endif()
  endforeach()
endfunction()
