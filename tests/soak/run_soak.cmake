# One soak: generate the script, run it headless once, check the dump. A leak or sanitizer
# report ends the game with a non-zero status, which fails the soak too; so does any error line
# on the console (the dump keeps only the newest log lines).
# Arguments: GEN, BIN, CHECK, SRC, OUT, SEED, MINUTES, MODE.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${GEN} ${SEED} ${MINUTES} ${MODE} ${OUT}/soak.script RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "soak: cannot generate the script")
endif()
execute_process(
  COMMAND ${BIN} --headless --data ${SRC}/data --user-dir ${OUT}/user --script ${OUT}/soak.script
          --fixed-dt 0.0166667 --seed ${SEED} --dump ${OUT}/dump.json
  WORKING_DIRECTORY ${OUT} RESULT_VARIABLE rc OUTPUT_FILE ${OUT}/out.log ERROR_FILE ${OUT}/err.log)
file(READ ${OUT}/err.log err LIMIT 20000)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "soak ${MODE}: the game failed (${rc}):\n${err}")
endif()
string(REGEX MATCH "\\[error\\][^\n]*" error_line "${err}")
if(error_line)
  message(FATAL_ERROR "soak ${MODE}: the game logged an error: ${error_line}")
endif()
execute_process(COMMAND ${CHECK} ${OUT}/dump.json ${OUT}/soak.script ${SRC}/data RESULT_VARIABLE ok
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
if(NOT ok EQUAL 0)
  message(FATAL_ERROR "soak ${MODE}: expectations not met:\n${out}\n${err}")
endif()
