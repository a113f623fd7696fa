# Runs orvante-decode on copies of golden inputs in a fresh folder and compares outputs
# byte for byte with the expected files.
#   -DTOOL=path -DDATA=folder of inputs and expected files -DWORK=scratch folder
#   -DINPUTS=a;b -DARGS=options... -DCOMPARE=output=expected;...
# An output named "stdout" is what the tool wrote to standard output.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
foreach(input IN LISTS INPUTS)
  file(COPY "${DATA}/${input}" DESTINATION "${WORK}")
endforeach()
execute_process(COMMAND "${TOOL}" ${ARGS} ${INPUTS}
                WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE status
                OUTPUT_FILE "${WORK}/stdout"
                ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "orvante-decode exited with ${status}: ${errors}")
endif()
foreach(pair IN LISTS COMPARE)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 output)
  list(GET pair 1 expected)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/${output}"
                          "${DATA}/${expected}" RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${output} differs from ${expected}")
  endif()
endforeach()
# The inputs are never written.
foreach(input IN LISTS INPUTS)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/${input}"
                          "${DATA}/${input}" RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "input ${input} was changed")
  endif()
endforeach()
