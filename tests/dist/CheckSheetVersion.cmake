# quibra-sheet --version prints the build's version, as quibra --version does.
#   cmake -DPROGRAM=... -DVERSION=... -P CheckSheetVersion.cmake
execute_process(COMMAND ${PROGRAM} --version RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
string(STRIP "${out}" line)
if(NOT rc EQUAL 0 OR NOT line STREQUAL "quibra-sheet ${VERSION}")
  message(FATAL_ERROR "quibra-sheet --version\n  exit: ${rc}\n  stdout: ${out}\n  stderr: ${err}")
endif()
