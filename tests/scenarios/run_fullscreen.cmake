# The real window on a bare X server (Xvfb, no window manager, as in many kiosks): --fullscreen
# must fill the whole 1600x900 screen, whatever size the window was asked for. Arguments: XVFB,
# BIN, SRC, OUT, CHECK.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(
  COMMAND ${XVFB} -a -s "-screen 0 1600x900x24" ${BIN} --fullscreen --window-size 800x600 --mute
          --renderer software --data ${SRC}/data --user-dir ${OUT}/user --frames 20
          --dump ${OUT}/dump.json
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the window run failed (${rc}):\n${out}\n${err}")
endif()
file(WRITE ${OUT}/expect.script "# expect dump screen = {\"height\":900,\"width\":1600}\n")
execute_process(COMMAND ${CHECK} ${OUT}/dump.json ${OUT}/expect.script ${SRC}/data
                RESULT_VARIABLE ok OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
if(NOT ok EQUAL 0)
  message(FATAL_ERROR "fullscreen on a bare X server: ${out}\n${err}")
endif()
