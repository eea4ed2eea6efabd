# Runs scenario_check on a dump and its expectations, each of which must fail: the checker must
# end with status 1 (not crash), and report as many failures as there are expectations.
execute_process(COMMAND ${CHECK} ${DUMP} ${EXPECT} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
file(STRINGS ${EXPECT} lines REGEX "# expect ")
list(LENGTH lines n)
if(NOT rc EQUAL 1 OR NOT out MATCHES "0 passed, ${n} failed")
  message(FATAL_ERROR "scenario_check on ${DUMP}: status ${rc}, want 1 with ${n} failures:\n${out}\n${err}")
endif()
