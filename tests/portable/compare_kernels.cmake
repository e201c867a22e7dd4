# Runs the digest with the machine's vector kernels and with each lower level
# forced; every run must print the same lines. EMULATOR runs the program of a
# cross build.
execute_process(COMMAND ${EMULATOR} ${DIGEST} OUTPUT_VARIABLE native RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "signal_digest failed: ${status}")
endif()
message("${native}")
foreach(level plain avx2)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env KAL_VECTOR=${level} ${EMULATOR} ${DIGEST}
                  OUTPUT_VARIABLE forced RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT forced STREQUAL native)
    message(FATAL_ERROR "the ${level} kernels give other results:\n${forced}")
  endif()
endforeach()
message("the plain and avx2 kernels give the same results")
