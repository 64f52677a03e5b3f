#!/usr/bin/env bash
# Runs one fuzz target (or every one) for a bounded time: scripts/fuzz.sh TARGET|all SECONDS
# TARGET is a format of tests/fuzz (codec, layout, zip, ...). Builds the fuzz preset (clang with
# libFuzzer, ASan and UBSan), runs from a working copy of the target's seed corpus under
# build/fuzz/work/, and fails on the first crash, leak, hang or sanitizer report. A crasher is left
# in build/fuzz/crashers/TARGET/: commit it under tests/fuzz/regressions/TARGET/ with the fix, and
# every normal ctest run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 2 ]; then
  echo "usage: scripts/fuzz.sh TARGET|all SECONDS" >&2
  exit 2
fi
target="$1"
seconds="$2"

all_targets() { for f in tests/fuzz/fuzz_*.cpp; do basename "$f" .cpp | sed 's/^fuzz_//'; done; }
if [ "$target" = "all" ]; then targets=($(all_targets)); else targets=("$target"); fi
for t in "${targets[@]}"; do
  if [ ! -f "tests/fuzz/fuzz_$t.cpp" ]; then
    echo "fuzz: no target $t (there are: $(all_targets | tr '\n' ' '))" >&2
    exit 2
  fi
done

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz ${KVLMA_JOBS:+-j "$KVLMA_JOBS"} $(printf -- '--target fuzz_%s ' "${targets[@]}")

# Inputs past these sizes only slow the search down.
max_len() {
  case "$1" in
    codec) echo 40000 ;;
    zip) echo 16384 ;;
    *) echo 8192 ;;
  esac
}

failed=()
for t in "${targets[@]}"; do
  work="build/fuzz/work/$t"
  crashers="build/fuzz/crashers/$t"
  mkdir -p "$work" "$crashers"
  cp -n tests/fuzz/corpus/"$t"/* "$work"/ 2>/dev/null || true
  echo "== fuzz $t for ${seconds}s"
  if ! ASAN_OPTIONS="halt_on_error=1:detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
      "build/fuzz/tests/fuzz/fuzz_$t" "$work" tests/fuzz/regressions/"$t" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$(max_len "$t")" \
      -artifact_prefix="$crashers/" -print_final_stats=1 > "build/fuzz/$t.log" 2>&1; then
    tail -n 60 "build/fuzz/$t.log"
    echo "fuzz: $t FAILED; the input is in $crashers/" >&2
    failed+=("$t")
  else
    grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "build/fuzz/$t.log" | tr '\n' ' '
    echo
  fi
done
echo "fuzz: $(( ${#targets[@]} - ${#failed[@]} )) passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
