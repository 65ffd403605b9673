# SPDX-License-Identifier: MIT
# Runs one example and compares what it did with what it should do.
#   cmake -DPROGRAM=path -DARGS=a|b|c [-DINPUT=file] -DSTATUS=n
#         -DEXPECTED=expected/NAME -P run-example.cmake
# NAME.out and NAME.err hold the exact standard output and standard error
# (an absent file stands for no output at all).
string(REPLACE "|" ";" args "${ARGS}")
if(NOT INPUT)
  # Nothing to read, and never the terminal ctest was started from.
  if(CMAKE_HOST_WIN32)
    set(INPUT NUL)
  else()
    set(INPUT /dev/null)
  endif()
endif()
execute_process(COMMAND ${PROGRAM} ${args}
                INPUT_FILE ${INPUT}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status
                TIMEOUT 20)

set(faults "")
if(NOT status STREQUAL STATUS)
  string(APPEND faults "status [${status}], expected ${STATUS}\n")
endif()
foreach(stream IN ITEMS out err)
  set(expected "")
  if(EXISTS ${EXPECTED}.${stream})
    file(READ ${EXPECTED}.${stream} expected)
  endif()
  if(NOT "${${stream}}" STREQUAL "${expected}")
    string(APPEND faults "standard ${stream}put:\n${${stream}}\nexpected (${EXPECTED}.${stream}):\n${expected}\n")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "${PROGRAM} ${args}\n${faults}")
endif()
