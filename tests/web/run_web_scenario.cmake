# Runs one scenario in the browser build, twice (the dumps must be identical), then checks the
# script's expectations against the dump, as the native run does. Arguments: PYTHON, DRIVER,
# PAGE, SCRIPT, SRC, OUT, CHECK.
file(REMOVE_RECURSE ${OUT})
get_filename_component(folder ${SCRIPT} DIRECTORY)
get_filename_component(name ${SCRIPT} NAME)
include(${CMAKE_CURRENT_LIST_DIR}/../scenarios/script_args.cmake)
foreach(run run1 run2)
  # The page starts with an empty in-memory user folder each time; what the script dumps on the
  # way lands beside the final dump, as in the native run.
  execute_process(
    COMMAND ${PYTHON} ${DRIVER} --page ${PAGE} --out ${OUT}/${run} --mount /scenarios=${folder}
      --file "/scenarios/${name}|/run/scenario.script"
      --cwd /run/out --collect /run/out
      -- --headless --data /data --user-dir /run/user --script /run/scenario.script
      --fixed-dt 0.0166667 --seed 1 --dump /run/out/dump.json --screenshot /run/out/last.png ${extra_args}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "browser scenario ${SCRIPT} failed (${rc}):\n${out}\n${err}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/run1/dump.json
                ${OUT}/run2/dump.json RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "browser scenario ${SCRIPT}: two runs gave different dumps")
endif()
# A line "# native # expect ..." is an expectation of the native build only (the native checker
# finds its "# expect" all the same); the browser's check goes without it.
file(READ ${SCRIPT} script_text)
string(REGEX REPLACE "(^|\n)# native # expect[^\n]*" "\\1" script_text "${script_text}")
file(WRITE ${OUT}/checked.script "${script_text}")
execute_process(COMMAND ${CHECK} ${OUT}/run1/dump.json ${OUT}/checked.script ${SRC}/data RESULT_VARIABLE ok
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
if(NOT ok EQUAL 0)
  message(FATAL_ERROR "browser scenario ${SCRIPT}: expectations not met:\n${out}\n${err}")
endif()
