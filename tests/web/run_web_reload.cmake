# What survives in the browser's storage: a first script plays, the page reloads itself in the
# same browser and a second script checks what was kept; then the browser is started again on
# the same profile and the second script checks once more. Arguments: PYTHON, DRIVER, PAGE,
# FIRST, SECOND, SRC, OUT, CHECK.
file(REMOVE_RECURSE ${OUT})
get_filename_component(folder ${FIRST} DIRECTORY)
get_filename_component(first ${FIRST} NAME)
get_filename_component(second ${SECOND} NAME)
set(game --headless --data /data --user-dir /persistent --fixed-dt 0.0166667 --seed 1
  --dump /run/out/dump.json)
set(next_args "")
foreach(a ${game} --script /run/second.script)
  list(APPEND next_args "--next-arg=${a}")
endforeach()
set(common --page ${PAGE} --profile ${OUT}/profile --mount /reload=${folder} --cwd /run/out
  --collect /run/out --persist /persistent)

function(check dump script)
  execute_process(COMMAND ${CHECK} ${dump} ${script} ${SRC}/data RESULT_VARIABLE ok
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message("${out}")
  if(NOT ok EQUAL 0)
    message(FATAL_ERROR "${script}: expectations not met:\n${out}\n${err}")
  endif()
endfunction()

execute_process(
  COMMAND ${PYTHON} ${DRIVER} ${common} --out ${OUT}/reload
    --file "/reload/${first}|/run/first.script" --next-file "/reload/${second}|/run/second.script"
    ${next_args} -- ${game} --script /run/first.script
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "reload of ${FIRST} failed (${rc}):\n${out}\n${err}")
endif()
check(${OUT}/reload/dump.json ${FIRST})
check(${OUT}/reload/next/dump.json ${SECOND})

execute_process(
  COMMAND ${PYTHON} ${DRIVER} ${common} --out ${OUT}/restart
    --file "/reload/${second}|/run/second.script" -- ${game} --script /run/second.script
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "browser restart after ${FIRST} failed (${rc}):\n${out}\n${err}")
endif()
check(${OUT}/restart/dump.json ${SECOND})
