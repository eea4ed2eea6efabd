# Plays a script in the real window on a bare X server with the sound on, the SDL mixer writing
# its mixed output to a file through SDL's disk audio driver, then checks the peak of that mix
# (mix_peak) and the script's expectations. Arguments: XVFB, BIN, SCRIPT, SRC, OUT, CHECK, PEAK.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=${OUT}/mix.raw
          ${XVFB} -a -s "-screen 0 1280x720x24" ${BIN} --renderer software
          --data ${SRC}/data --user-dir ${OUT}/user --script ${SCRIPT} --fixed-dt 0.0166667
          --seed 1 --dump ${OUT}/dump.json
  WORKING_DIRECTORY ${OUT}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the window run of ${SCRIPT} failed (${rc}):\n${out}\n${err}")
endif()
execute_process(COMMAND ${PEAK} ${OUT}/mix.raw -0.5 RESULT_VARIABLE loud
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
if(NOT loud EQUAL 0)
  message(FATAL_ERROR "${SCRIPT}: the mix is too loud or silent:\n${out}\n${err}")
endif()
execute_process(COMMAND ${CHECK} ${OUT}/dump.json ${SCRIPT} ${SRC}/data
                RESULT_VARIABLE ok OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
if(NOT ok EQUAL 0)
  message(FATAL_ERROR "${SCRIPT}: expectations not met:\n${out}\n${err}")
endif()
