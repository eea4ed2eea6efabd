# Runs a script in the real window on a bare X server (Xvfb, no window manager, as in many
# kiosks), then checks its expectations against the dumps. One run: a window's events are not
# reproducible frame for frame. Arguments: XVFB, BIN, SCRIPT, SRC, OUT, CHECK.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(
  COMMAND ${XVFB} -a -s "-screen 0 2560x1440x24" ${BIN} --mute --renderer software
          --data ${SRC}/data --user-dir ${OUT}/user --script ${SCRIPT} --fixed-dt 0.0166667
          --seed 1 --dump ${OUT}/dump.json
  WORKING_DIRECTORY ${OUT}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the window run of ${SCRIPT} failed (${rc}):\n${out}\n${err}")
endif()
execute_process(COMMAND ${CHECK} ${OUT}/dump.json ${SCRIPT} ${SRC}/data
                RESULT_VARIABLE ok OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
if(NOT ok EQUAL 0)
  message(FATAL_ERROR "${SCRIPT} in a window: expectations not met:\n${out}\n${err}")
endif()
