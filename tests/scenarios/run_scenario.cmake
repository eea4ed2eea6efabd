# Runs one scenario: the game binary headless with a script, twice (the dumps must match: a
# fixed frame time and seed make a run reproducible), then the script's expectations against
# the dump. Arguments: BIN, SCRIPT, SRC, OUT, CHECK.
file(REMOVE_RECURSE ${OUT})
include(${CMAKE_CURRENT_LIST_DIR}/script_args.cmake)
file(MAKE_DIRECTORY ${OUT}/run1 ${OUT}/run2)
foreach(run run1 run2)
  # The same fresh user folder each time, so nothing differs between the runs but chance.
  file(REMOVE_RECURSE ${OUT}/user)
  execute_process(
    COMMAND ${BIN} --headless --data ${SRC}/data --user-dir ${OUT}/user
            --script ${SCRIPT} --fixed-dt 0.0166667 --seed 1 --dump ${OUT}/${run}/dump.json
            --screenshot ${OUT}/${run}/last.png ${extra_args}
    WORKING_DIRECTORY ${OUT}/${run}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "scenario ${SCRIPT} failed (${rc}):\n${out}\n${err}")
  endif()
endforeach()
# The log lines carry nothing that differs between runs, so whole dumps compare.
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/run1/dump.json ${OUT}/run2/dump.json
                RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "scenario ${SCRIPT}: two runs with the same seed gave different dumps")
endif()
execute_process(COMMAND ${CHECK} ${OUT}/run1/dump.json ${SCRIPT} ${SRC}/data RESULT_VARIABLE ok
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
if(NOT ok EQUAL 0)
  message(FATAL_ERROR "scenario ${SCRIPT}: expectations not met:\n${out}\n${err}")
endif()
