# With the shipped settings the game talks to nothing outside the machine: each script runs the
# game headless under strace (network calls of every thread), and the trace must show no
# internet socket at all (no name resolved, nothing sent or connected), only local ones.
# Arguments: BIN, SRC, OUT, SCRIPTS (a "|"-separated list of scripts relative to SRC).
find_program(STRACE strace)
if(NOT STRACE)
  message(FATAL_ERROR "offline: strace is missing (Debian package strace; tools/setup.sh installs it)")
endif()
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
# LeakSanitizer cannot run under ptrace; the sanitizer build's other checks still do, and its
# leak check runs in every other test.
if(DEFINED ENV{ASAN_OPTIONS})
  set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:detect_leaks=0")
endif()
string(REPLACE "|" ";" scripts "${SCRIPTS}")
set(bad "")
foreach(script ${scripts})
  get_filename_component(name ${script} NAME_WE)
  set(SCRIPT ${SRC}/${script})
  include(${SRC}/tests/scenarios/script_args.cmake)
  file(MAKE_DIRECTORY ${OUT}/${name})
  execute_process(
    COMMAND ${STRACE} -f -e trace=network -o ${OUT}/${name}/trace.txt
            ${BIN} --headless --data ${SRC}/data --user-dir ${OUT}/${name}/user --script ${SCRIPT}
            --fixed-dt 0.0166667 --seed 1 --dump ${OUT}/${name}/dump.json ${extra_args}
    WORKING_DIRECTORY ${OUT}/${name} RESULT_VARIABLE rc
    OUTPUT_FILE ${OUT}/${name}/out.log ERROR_FILE ${OUT}/${name}/err.log)
  if(NOT rc EQUAL 0)
    file(READ ${OUT}/${name}/err.log err LIMIT 4000)
    message(FATAL_ERROR "offline: ${script} failed (${rc}):\n${err}")
  endif()
  file(STRINGS ${OUT}/${name}/trace.txt calls)
  list(LENGTH calls n)
  foreach(call ${calls})
    # An internet socket of any kind is already too much: with the shipped settings there is
    # nothing to resolve or reach. Loopback addresses are allowed in what is sent or connected
    # (no shipped code uses them, but they leave nothing).
    if(call MATCHES "socket\\(AF_INET6?,")
      list(APPEND bad "${script}: ${call}")
    elseif(call MATCHES "(connect|sendto|sendmsg|bind)\\(.*sa_family=AF_INET6?," AND
           NOT call MATCHES "inet_addr\\(\"127\\.|inet_pton\\(AF_INET6, \"::1\"")
      list(APPEND bad "${script}: ${call}")
    endif()
  endforeach()
  message("offline: ${script}: ${n} network calls traced, none to the internet")
endforeach()
if(bad)
  string(REPLACE ";" "\n" bad "${bad}")
  message(FATAL_ERROR "offline: the game used the network with its shipped settings:\n${bad}")
endif()
