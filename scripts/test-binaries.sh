#!/usr/bin/env bash
# Runs every test suite binary whole, in one process, shuffled and three times over, so a test that
# passes only because of what an earlier test left behind (or fails because of it) shows up:
#   scripts/test-binaries.sh [preset] [suite...]
# The preset's build must exist (scripts/test.sh builds it). Without suites, every *_tests binary
# of the build runs. The binaries run side by side (KVLMA_JOBS of them, 4 by default).
# The app suite's same-seed game (two twenty-minute games, some five minutes) is left to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
shift || true
build="build/$preset"
if [ ! -d "$build/tests" ]; then
  echo "no build in $build: run scripts/test.sh $preset first" >&2
  exit 2
fi

# The same environment ctest gives the tests: no request leaves this machine.
export KVLMA_GAME_SERVER=http://127.0.0.1:9/ KVLMA_ASSET_SERVER=http://127.0.0.1:9/
if [ "$preset" = debug ]; then
  export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
elif [ "$preset" = tsan ]; then
  export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:suppressions=$PWD/tests/tsan.supp}"
fi

declare -A filters=([app_tests]='-GameRunTest.TheSameSeedGivesTheSameGameTwice')

binaries=()
if [ $# -gt 0 ]; then
  for suite in "$@"; do binaries+=("$(find "$build/tests" -type f -name "${suite}_tests" | head -n 1)"); done
else
  mapfile -t binaries < <(find "$build/tests" -type f -executable -name '*_tests' | sort)
fi

logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
run() {
  local binary="$1" name
  name="$(basename "$binary")"
  local args=(--gtest_shuffle --gtest_repeat=3 --gtest_brief=1)
  if [ -n "${filters[$name]:-}" ]; then args+=("--gtest_filter=${filters[$name]}"); fi
  # The window suite opens real windows: in a virtual X screen, as ctest runs it.
  local wrap=()
  if [ "$name" = window_tests ] && command -v xvfb-run >/dev/null; then
    wrap=(xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" env KVLMA_WINDOW_SCREEN_FITS=1
          "LSAN_OPTIONS=suppressions=$PWD/tests/window/lsan.supp")
  fi
  local start=$SECONDS
  if (cd "$(dirname "$binary")" && "${wrap[@]}" "./$name" "${args[@]}") >"$logs/$name.log" 2>&1; then
    echo "ok    $name ($((SECONDS - start)) s)"
  else
    echo "FAIL  $name ($((SECONDS - start)) s)"
    tail -n 60 "$logs/$name.log"
    touch "$logs/$name.failed"
  fi
}

for binary in "${binaries[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "${KVLMA_JOBS:-4}" ]; do wait -n || true; done
  run "$binary" &
done
wait
if compgen -G "$logs/*.failed" >/dev/null; then exit 1; fi
