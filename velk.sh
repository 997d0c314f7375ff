#!/usr/bin/env bash
# Corvane's one entry script.
#   ./velk.sh              install what is missing, build, and run the game on dat/
#   ./velk.sh test         install what is missing, build, and run every test
#   ./velk.sh asan         the same tests in the ASan+UBSan build
#   ./velk.sh bench        build and run the benchmarks (./velk.sh bench NAME: bench/bench_NAME only)
#   ./velk.sh build        only build
# Any further arguments after "run" go to the game: ./velk.sh run -W 1600 -H 900
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$here"

mode=${1:-run}
[ $# -gt 0 ] && shift

bash scripts/install-deps.sh

# VELK_JOBS caps the parallel compile and test jobs (default: every core).
jobs=${VELK_JOBS:-$(nproc 2>/dev/null || echo 2)}

configure_build() {  # dir, extra cmake args...
  local dir=$1; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja "$@"
  fi
  cmake --build "$dir" -j "$jobs"
}

# Runs a command under Xvfb when there is no display to use.
with_display() {
  if [ -n "${DISPLAY:-}" ] && [ "${VELK_FORCE_XVFB:-0}" != 1 ]; then
    "$@"
  else
    xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX +render -noreset" "$@"
  fi
}

# Runs the tests with TMPDIR at an empty folder of the build tree; fails when the
# tests failed or left anything there (tests remove their scratch folders).
run_tests() {  # build dir, ctest args...
  local dir=$1
  local tmp="$here/$dir/test-tmp"
  rm -rf "$tmp"
  mkdir -p "$tmp"
  local rc=0
  ( cd "$dir" && TMPDIR="$tmp" with_display ctest --output-on-failure -j "$jobs" "${@:2}" ) || rc=$?
  if [ -n "$(ls -A "$tmp")" ]; then
    echo "Tests left files in $tmp:" >&2
    ls -A "$tmp" >&2
    rc=1
  fi
  return "$rc"
}

case "$mode" in
  run)
    configure_build build
    exec ./build/corvane "$@" "$here/dat"
    ;;
  build)
    configure_build build
    ;;
  test)
    configure_build build
    run_tests build "$@"
    ;;
  asan)
    configure_build build-asan -DVELK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
    # Leaks fail the run; tests/lsan.supp names the outside libraries that keep
    # memory until exit.
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/tests/lsan.supp:print_suppressions=0}
    run_tests build-asan "$@"
    ;;
  bench)
    # Benchmarks that open a window (fonts, images) need a display: under Xvfb
    # without one. Names pick some: ./velk.sh bench universe_load
    configure_build build-bench -DVELK_BENCH=ON -DVELK_TESTS=OFF -DCMAKE_BUILD_TYPE=Release
    if [ $# -gt 0 ]; then
      for n in "$@"; do LIBGL_ALWAYS_SOFTWARE=1 with_display "build-bench/bench/bench_$n"; done
    else
      for b in build-bench/bench/bench_*; do [ -x "$b" ] && LIBGL_ALWAYS_SOFTWARE=1 with_display "$b"; done
    fi
    ;;
  *)
    echo "usage: $0 [run|test|asan|bench|build] [args...]" >&2
    exit 2
    ;;
esac
