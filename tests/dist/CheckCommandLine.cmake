# The program's command line, answered on the terminal without a display:
# --version and --help exit 0 on stdout, an unknown argument gets one line of usage on
# stderr and exit status 2.
#   cmake -DPROGRAM=... -DVERSION=... -P CheckCommandLine.cmake
function(run)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
                          ${PROGRAM} ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
  set(rc "${rc}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect what condition)
  cmake_language(EVAL CODE "if(${condition})\n set(ok TRUE)\nelse()\n set(ok FALSE)\nendif()")
  if(NOT ok)
    message(FATAL_ERROR "${what}\n  exit: ${rc}\n  stdout: ${out}\n  stderr: ${err}")
  endif()
endfunction()

foreach(flag --version -v)
  run(${flag})
  string(STRIP "${out}" line)
  expect("${flag} prints the name and version" "rc EQUAL 0 AND line STREQUAL \"quibra ${VERSION}\" AND err STREQUAL \"\"")
endforeach()

foreach(flag --help -h)
  run(${flag})
  expect("${flag} prints the usage" "rc EQUAL 0 AND out MATCHES \"^Usage: quibra\" AND out MATCHES \"--version\" AND err STREQUAL \"\"")
endforeach()

# An unknown argument is refused wherever it stands, even after --version.
foreach(args "--bogus" "-x" "extra" "--version;--bogus" "--screenshot")
  run(${args})
  string(REGEX MATCHALL "\n" newlines "${err}")
  list(LENGTH newlines lines)
  expect("'${args}' gets one line of usage and exit status 2"
         "rc EQUAL 2 AND lines EQUAL 1 AND err MATCHES \"^quibra: \" AND err MATCHES \"Usage: quibra\" AND out STREQUAL \"\"")
endforeach()
