# Runs a benchmark program (PROGRAM, with the arguments in ARGS, separated by
# ";") that must report an error for its run and end with exit status 1; with
# MESSAGE, the error must say that (a regular expression).
execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT status STREQUAL "1")
  message(FATAL_ERROR "expected exit status 1, got ${status}")
endif()
if(NOT out MATCHES "ERROR OCCURRED")
  message(FATAL_ERROR "no run reported an error")
endif()
if(DEFINED MESSAGE AND NOT out MATCHES "${MESSAGE}")
  message(FATAL_ERROR "the error does not say: ${MESSAGE}")
endif()
