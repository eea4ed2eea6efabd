# Sets extra_args to the command-line flags a scenario script asks for in its "# args FLAG..."
# lines (parents' switches, --size); shared by the native and the browser runs. Needs SCRIPT.
file(STRINGS ${SCRIPT} arg_lines REGEX "^# args ")
set(extra_args "")
foreach(line ${arg_lines})
  string(REGEX REPLACE "^# args " "" line "${line}")
  separate_arguments(line UNIX_COMMAND "${line}")
  list(APPEND extra_args ${line})
endforeach()
