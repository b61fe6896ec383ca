# One bounded run of a fuzz target, for CTest and scripts/fuzz:
#   cmake -DFUZZER=<exe> -DSEEDS=<dir> -DREGRESSIONS=<dir> -DWORK=<dir>
#         -DSECONDS=<n> [-DDICT=<file>] [-DMAX_LEN=<n>] [-DKEEP_CORPUS=ON]
#         [-DREPLAY_FAILURE=WARN] -P RunFuzzer.cmake
#
# 1. Replays every kept crash input of REGRESSIONS once; any failure fails
#    (with REPLAY_FAILURE=WARN it is reported and the fuzzing goes on).
# 2. Fuzzes for SECONDS over a scratch corpus WORK/corpus, filled from SEEDS
#    (and, with KEEP_CORPUS, grown across runs). A crash input found is
#    written under WORK/crashes/ and fails the run.
foreach(var FUZZER SEEDS REGRESSIONS WORK SECONDS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunFuzzer.cmake: ${var} is not set")
  endif()
endforeach()

get_filename_component(name "${FUZZER}" NAME)

# Replay: libFuzzer runs the files named on its command line once each.
file(GLOB kept LIST_DIRECTORIES false "${REGRESSIONS}/*")
list(FILTER kept EXCLUDE REGEX "/README[^/]*$")
list(LENGTH kept keptCount)
if(keptCount GREATER 0)
  message(STATUS "${name}: replaying ${keptCount} kept input(s) from ${REGRESSIONS}")
  execute_process(COMMAND "${FUZZER}" -runs=1 ${kept} RESULT_VARIABLE replayResult)
  if(NOT replayResult EQUAL 0)
    if(REPLAY_FAILURE STREQUAL "WARN")
      message(WARNING "${name}: a kept crash input still fails (exit ${replayResult}); fuzzing on")
    else()
      message(FATAL_ERROR "${name}: a kept crash input fails again (exit ${replayResult})")
    endif()
  endif()
else()
  message(STATUS "${name}: no kept crash inputs")
endif()

# Scratch corpus: never the seed folder, which stays as committed.
if(NOT KEEP_CORPUS)
  file(REMOVE_RECURSE "${WORK}/corpus")
endif()
file(REMOVE_RECURSE "${WORK}/crashes")
file(MAKE_DIRECTORY "${WORK}/corpus" "${WORK}/crashes")
file(GLOB seeds LIST_DIRECTORIES false "${SEEDS}/*")
if(seeds)
  file(COPY ${seeds} DESTINATION "${WORK}/corpus")
endif()

set(options -max_total_time=${SECONDS} -timeout=20 -rss_limit_mb=2048 -print_final_stats=1
            -artifact_prefix=${WORK}/crashes/)
if(DEFINED MAX_LEN)
  list(APPEND options -max_len=${MAX_LEN})
endif()
if(DEFINED DICT AND EXISTS "${DICT}")
  list(APPEND options -dict=${DICT})
endif()

message(STATUS "${name}: fuzzing for ${SECONDS} s over ${WORK}/corpus")
execute_process(COMMAND "${FUZZER}" ${options} "${WORK}/corpus" RESULT_VARIABLE fuzzResult)
if(NOT fuzzResult EQUAL 0)
  file(GLOB found LIST_DIRECTORIES false "${WORK}/crashes/*")
  string(REPLACE ";" "\n  " found "${found}")
  message(FATAL_ERROR "${name}: fuzzing failed (exit ${fuzzResult}); input(s) kept in:\n  ${found}\n"
                      "Replay one with: ${FUZZER} <file>; keep it in ${REGRESSIONS}/ once understood.")
endif()
