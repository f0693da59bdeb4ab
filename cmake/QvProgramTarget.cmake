# The target `program`: the program with everything it loads, starts or reads from its folder, and
# the data writers ./run.sh runs, without the test programs. ./run.sh builds only this, so that a
# first start does not wait for the tests (./test.sh builds them).
#
# A library or program that the program loads by file name is not linked to it, so nothing in the
# build would notice one left out here: the program would start and fail only when it first reaches
# for it. tests/build/CheckProgramTarget.cmake therefore checks this list against the build: every
# file the default build puts into the program folder and every library file the sources name must
# come with `program`, unless QV_NOT_FOR_THE_PROGRAM below names it.

set(QV_PROGRAM_PARTS
  # the program and the libraries it loads by file name
  Quvarn215 Zelmot17 Vornek Pamuro Lunaro Mebrix Koduna Tirvane Sokelt Tessaly Morvask Hurmida Selvarn
  Strobika Nirasko
  # the programs it starts or writes beside a file, and the administrator tool it needs
  NiraskoSfx Ostrak Feldrin Quvarn215Manual Quvarn215Admin
  # the map and route stand-ins with their installer (README: trying the map links)
  qv-install-standins qv-mapstandin AtlasMateStandIns
  # what it reads from its folder: dictionaries, papers, templates, histories, texts, masks, manual
  VornekDic ShippedPapers ShippedDesignPapers ShippedHistory ListTemplates ShippedSearchNames TextExamples
  PictureMasks Manual
  # the data writers ./run.sh runs
  qv-addressmaster qv-demo-data qv-addconv)

# Files of the program folder that the program neither loads nor starts: tools for developers.
set(QV_NOT_FOR_THE_PROGRAM
  qv-dirgen zelmot-count zelmot-dirwriter zelmot-dictwriter WriteSampleBook qv-paperdialogs
  # the ProAtlas hook library belongs to the map program itself; no stand-in makes it
  PAExtMsg.so)

function(qv_add_program_target)
  add_custom_target(program)
  # ./run.sh builds this target alone: the floors' check comes with it, as with the default build.
  add_dependencies(program ${QV_PROGRAM_PARTS} check_floors)
endfunction()
