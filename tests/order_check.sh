#!/usr/bin/env bash
# Runs test programs the ways CTest does not: each test alone (its own process,
# --gtest_filter of that one test) and the whole program shuffled with a few
# seeds. A test that passes only after others, or breaks a later one, shows here.
#   tests/order_check.sh [options] [program ...]
#     -b DIR     build folder (default: build)
#     -l LABELS  labels to check when no program is named (default: "unit gl")
#     -s SEEDS   shuffle seeds, comma separated (default: 1,2,3); "" for none
#     -a         alone only; -r shuffled only
#     -j N       programs run side by side (default: $VELK_JOBS, else 3)
# Programs are named as in build/tests (unit_test_hook, gl_test_mission ...).
# End-to-end programs are checked alone only: their tests share one start-up and
# run in file order by design (docs/testing.md), so shuffling them means nothing.
# The logs of failed runs, and of runs that skipped a test, are kept in
# <build>/order-check/; the script fails when a run failed or left files in its
# TMPDIR. A skip is no failure, but each skipped test gets a line of the summary
# with the reason it gave (tests that continue their suite's story skip alone).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=build
labels="unit gl"
seeds=1,2,3
alone=1
shuffled=1
jobs=${VELK_JOBS:-3}
while getopts "b:l:s:arj:" opt; do
  case $opt in
    b) build=$OPTARG ;;
    l) labels=$OPTARG ;;
    s) seeds=$OPTARG ;;
    a) shuffled=0 ;;
    r) alone=0 ;;
    j) jobs=$OPTARG ;;
    *) sed -n '2,17p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build=$(cd "$build" && pwd)
bin="$build/tests"

# Under Xvfb when there is no display to use, like ./velk.sh test.
if [ -z "${DISPLAY:-}" ] && [ -z "${VELK_ORDER_CHECK_X:-}" ]; then
  export VELK_ORDER_CHECK_X=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX +render -noreset" "$0" -b "$build" -l "$labels" \
    -s "$seeds" -j "$jobs" $([ $alone = 0 ] && echo -r) $([ $shuffled = 0 ] && echo -a) "$@"
fi

programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
  for label in $labels; do
    for p in "$bin/${label}"_test_*; do
      [ -x "$p" ] && programs+=("$(basename "$p")")
    done
  done
fi

logs="$build/order-check"
rm -rf "$logs"
mkdir -p "$logs"
export ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1

# The runs, one a line: program, then its gtest arguments.
runs="$logs/runs.txt"
: > "$runs"
for p in "${programs[@]}"; do
  [ -x "$bin/$p" ] || { echo "no program $bin/$p" >&2; exit 2; }
  if [ $alone = 1 ]; then
    # "Suite." lines, then "  Test" lines; parameter comments after "#" dropped.
    ( cd "$bin" && "./$p" --gtest_list_tests ) | sed 's/ *#.*//' | awk -v p="$p" '
      /^[^ ]/ { suite = $1; next }
      /^  [^ ]/ { print p " --gtest_filter=" suite $1 }' >> "$runs"
  fi
  if [ $shuffled = 1 ] && [[ $p != e2e_* ]]; then
    for seed in ${seeds//,/ }; do
      echo "$p --gtest_shuffle --gtest_random_seed=$seed" >> "$runs"
    done
  fi
done
echo "$(wc -l < "$runs") runs of ${#programs[@]} programs, $jobs at a time" >&2

# One run: in the tests' working directory, with a TMPDIR of its own that must end
# empty. Prints "FAIL <run>" with its log's name when it fails, else a line
# "SKIP <test>: <reason> (<run>, <log>)" for each test it skipped.
one() {
  local log tmp rc=0
  log="$logs/$(echo "$*" | tr -c 'A-Za-z0-9_.=-' '_').log"
  tmp=$(mktemp -d "$logs/tmp-XXXXXX")
  ( cd "$bin" && TMPDIR="$tmp" timeout 600 "./$1" --gtest_color=no "${@:2}" ) > "$log" 2>&1 || rc=$?
  if [ -n "$(ls -A "$tmp")" ]; then
    echo "left in TMPDIR: $(ls -A "$tmp")" >> "$log"
    rm -rf "$tmp"
    rc=1
  fi
  rmdir "$tmp" 2>/dev/null || true
  if [ $rc != 0 ]; then
    echo "FAIL $* (rc $rc, $log)"
    return
  fi
  # gtest writes "<file>:<line>: Skipped", the reason on the next line, and then
  # "[  SKIPPED ] Suite.Test (<n> ms)".
  local skips
  skips=$(awk -v run="$*" -v logfile="$log" '
    / Skipped$/ { getline reason; next }
    /^\[  SKIPPED \] [^ ]+ \(/ { print "SKIP " $4 ": " (reason == "" ? "no reason given" : reason) " (" run ", " logfile ")"; reason = "" }
  ' "$log")
  if [ -n "$skips" ]; then
    echo "$skips"
  else
    rm -f "$log"
  fi
}
export -f one
export bin logs

xargs -P "$jobs" -L 1 bash -c 'one "$@"' _ < "$runs" | tee "$logs/results.txt" >&2
grep '^FAIL ' "$logs/results.txt" > "$logs/failed.txt" || true
grep '^SKIP ' "$logs/results.txt" > "$logs/skipped.txt" || true
failed=$(wc -l < "$logs/failed.txt")
skipped=$(wc -l < "$logs/skipped.txt")
if [ "$skipped" -gt 0 ]; then
  echo "$skipped tests skipped (listed in $logs/skipped.txt):" >&2
  sed 's/ ([^()]*)$//' "$logs/skipped.txt" >&2
fi
if [ "$failed" -gt 0 ]; then
  echo "$failed runs failed; logs in $logs" >&2
  exit 1
fi
echo "all runs passed$([ "$skipped" -gt 0 ] && echo ", $skipped tests skipped")" >&2
