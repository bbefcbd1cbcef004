# Starts the installed program as a new user would: a fresh home, no sound card, no display
# server (offscreen). It must paint its first score, keep its data under the user's data
# folder rather than beside the installed executable, and print nothing on the terminal.
#   cmake -DPREFIX=... -DWORK_DIR=... -P RunInstalled.cmake
file(REMOVE_RECURSE ${WORK_DIR})
set(home ${WORK_DIR}/home)
set(runtime ${WORK_DIR}/runtime)
file(MAKE_DIRECTORY ${home} ${runtime})
file(CHMOD ${runtime} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(shot ${WORK_DIR}/first-score.png)

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=XDG_DATA_HOME --unset=XDG_CONFIG_HOME --unset=QT_LOGGING_RULES
          HOME=${home} XDG_RUNTIME_DIR=${runtime} QT_QPA_PLATFORM=offscreen
          ${PREFIX}/bin/quibra --screenshot ${shot}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 90)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed program ended with ${rc}:\n${out}${err}")
endif()
if(NOT EXISTS ${shot})
  message(FATAL_ERROR "no picture of the first score was saved:\n${out}${err}")
endif()

set(data ${home}/.local/share/QuibraHarmonica)
foreach(file storage/option.dat storage/lesson.dat module/harmonica.txt)
  if(NOT EXISTS ${data}/${file})
    message(FATAL_ERROR "${file} is not in the user's data folder ${data}")
  endif()
endforeach()
file(GLOB beside RELATIVE ${PREFIX}/bin ${PREFIX}/bin/*)
list(SORT beside)
if(NOT beside STREQUAL "quibra;quibra-sheet")
  message(FATAL_ERROR "the program wrote beside its installed executable: ${beside}")
endif()
if(NOT err STREQUAL "")
  message(FATAL_ERROR "a quiet start prints nothing on the terminal, but it printed:\n${err}")
endif()
