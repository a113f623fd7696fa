# cmake -DPROGRAM=path -DNAME=name -DVERSION=v -P command_line.cmake
# --version, --help and an unknown option, with their exit codes and outputs.

function(run expected_status)
  execute_process(COMMAND "${PROGRAM}" ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT status STREQUAL expected_status)
    message(FATAL_ERROR "${NAME} ${ARGN}: exit ${status}, not ${expected_status}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

run(0 --version)
if(NOT out STREQUAL "${NAME} ${VERSION}\n" OR NOT err STREQUAL "")
  message(FATAL_ERROR "${NAME} --version printed '${out}' and '${err}'")
endif()

run(0 --help)
if(NOT out MATCHES "^Usage: ${NAME} " OR NOT err STREQUAL "")
  message(FATAL_ERROR "${NAME} --help printed '${out}' and '${err}'")
endif()
string(FIND "${out}" "--version" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${NAME} --help does not name --version:\n${out}")
endif()

run(2 --no-such-option)
string(REGEX MATCHALL "\n" lines "${err}")
list(LENGTH lines line_count)
if(NOT out STREQUAL "" OR NOT line_count EQUAL 1
   OR NOT err MATCHES "^${NAME}: .*--no-such-option.*--help")
  message(FATAL_ERROR "${NAME} --no-such-option printed '${out}' and '${err}'")
endif()
