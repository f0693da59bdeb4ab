# Writes the manual again from the build's texts and pictures, as the build wrote it, and fails
# unless its bytes are those of the build's manual. Arguments: WRITER, TEXTS, SHOTS, SOURCES (the
# source tree the window titles are read from), BUILT (the build's manual), WORK (a folder for the
# second one).
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${WRITER} ${WORK}/Quvarn215.pdf ${TEXTS} ${SHOTS} ${WORK}/pages.tsv ${SOURCES}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "WriteManual failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${BUILT} ${WORK}/Quvarn215.pdf RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  # The document information holds the dates; the rest says which objects moved.
  file(STRINGS ${BUILT} built REGEX "/(CreationDate|ModDate)")
  file(STRINGS ${WORK}/Quvarn215.pdf again REGEX "/(CreationDate|ModDate)")
  message(FATAL_ERROR "the manual written again differs from ${BUILT}\n  built: ${built}\n  again: ${again}")
endif()
