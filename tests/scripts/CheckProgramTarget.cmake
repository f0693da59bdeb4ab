# Fails with the files that the target `program` leaves out: files of the program folder that the
# default build makes, library files the program's sources name, and a run script that builds
# something else, or a build of it without the floors' check; and the manual's pictures taken before
# a file of the program folder is there. Arguments: BUILD_DIR, SOURCE_DIR, NINJA, OTHERS (file names
# that are not the program's, separated by commas), SHOTS (the pictures' list, which the picture
# step writes) and MANUAL (the files of the program folder made from the pictures, commas).
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" OTHERS "${OTHERS}")
string(REPLACE "," ";" manual_outputs "${MANUAL}")

# The files of the program folder (bin/) and of the stand-ins' folder (standins/, which
# qv-install-standins copies from) that building target makes or needs, from the build graph (every file
# on the way, not only the leaves that `ninja -t inputs` lists).
function(files_of target out)
  execute_process(COMMAND ${NINJA} -C ${BUILD_DIR} -t graph ${target}
                  OUTPUT_VARIABLE text RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ninja -t graph ${target}: ${err}")
  endif()
  string(REGEX MATCHALL "label=\"(bin|standins)/[^\"]*\"" labels "${text}")
  list(TRANSFORM labels REPLACE "^label=\"(.*)\"$" "\\1")
  list(REMOVE_DUPLICATES labels)
  set(${out} ${labels} PARENT_SCOPE)
endfunction()

function(is_other file out)
  get_filename_component(name ${file} NAME)
  if(name IN_LIST OTHERS)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

set(faults)
files_of(program program_inputs)
files_of(all all_inputs)

# Everything the default build writes into those folders.
foreach(file IN LISTS all_inputs)
  if(NOT file IN_LIST program_inputs)
    is_other(${file} other)
    if(NOT other)
      list(APPEND faults "the default build makes ${file}, but ./run.sh does not build it")
    endif()
  endif()
endforeach()

# Every library the program's sources load by file name.
file(GLOB_RECURSE sources
  ${SOURCE_DIR}/app/*.cpp ${SOURCE_DIR}/app/*.h ${SOURCE_DIR}/dictionaries/*.cpp ${SOURCE_DIR}/dictionaries/*.h
  ${SOURCE_DIR}/search/*.cpp ${SOURCE_DIR}/search/*.h ${SOURCE_DIR}/dataexchange/*.cpp ${SOURCE_DIR}/dataexchange/*.h
  ${SOURCE_DIR}/maplinks/*.cpp ${SOURCE_DIR}/maplinks/*.h ${SOURCE_DIR}/printmodel/*.cpp ${SOURCE_DIR}/printmodel/*.h
  ${SOURCE_DIR}/printdialogs/*.cpp ${SOURCE_DIR}/printdialogs/*.h ${SOURCE_DIR}/editors/*.cpp ${SOURCE_DIR}/editors/*.h
  ${SOURCE_DIR}/outside/*.h)
set(named)
foreach(source IN LISTS sources)
  if(source MATCHES "/testing/")
    continue()
  endif()
  file(STRINGS ${source} hits REGEX "\"[A-Za-z0-9_]+\\.so\"")
  foreach(hit IN LISTS hits)
    string(REGEX MATCHALL "\"[A-Za-z0-9_]+\\.so\"" quoted "${hit}")
    foreach(q IN LISTS quoted)
      string(REPLACE "\"" "" q ${q})
      list(APPEND named ${q})
    endforeach()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES named)
if(NOT named)
  list(APPEND faults "the sources name no library file; the search for them is broken")
endif()
foreach(library IN LISTS named)
  is_other(${library} other)
  if(NOT other AND NOT "bin/${library}" IN_LIST program_inputs AND NOT "standins/${library}" IN_LIST program_inputs)
    list(APPEND faults "the program loads ${library}, but ./run.sh does not build it")
  endif()
endforeach()

# The manual's pictures are taken of the windows over the program folder (tools/manual): they come
# after every file of it that the program needs, as a window photographed without its library
# shows an error instead of its work, whatever order the build takes.
files_of(${SHOTS} shots_inputs)
foreach(file IN LISTS program_inputs)
  is_other(${file} other)
  if(NOT other AND NOT file IN_LIST shots_inputs AND NOT file IN_LIST manual_outputs)
    list(APPEND faults "the manual's pictures are taken without waiting for ${file}")
  endif()
endforeach()

# The floors' check runs with every build, ./run.sh's too.
execute_process(COMMAND ${NINJA} -C ${BUILD_DIR} -t query program OUTPUT_VARIABLE query RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT query MATCHES "check_floors")
  list(APPEND faults "the target program does not run the floors' check (check_floors)")
endif()

# The run script builds that target and no other.
file(READ ${SOURCE_DIR}/run.sh run)
string(REGEX MATCHALL "cmake --build [^\n]*" builds "${run}")
if(NOT builds STREQUAL "" AND builds MATCHES "--target program" AND NOT builds MATCHES ";")
else()
  list(APPEND faults "run.sh must build `--target program` once, and nothing else: ${builds}")
endif()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "The target `program` is not what the program needs:\n  ${text}")
endif()
list(LENGTH named count)
message(STATUS "program holds the program folder's files and the ${count} libraries the sources name")
