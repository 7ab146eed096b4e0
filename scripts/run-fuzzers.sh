#!/usr/bin/env bash
# Runs every libFuzzer entry of a fuzz build for a bounded time each.
#   scripts/run-fuzzers.sh BUILD_DIR SECONDS [ENTRY...]
# Entries are the tests/fuzz/*_fuzzer.cpp files: x_fuzzer.cpp is BUILD_DIR/bin/fuzz_x, seeded from
# tests/fuzz/corpus/x/. New inputs go to BUILD_DIR/fuzz-corpus/x/ so the checked-in seeds stay as they
# are; a crashing input lands in BUILD_DIR/fuzz-artifacts/ and is named in the summary.
set -uo pipefail

build_dir=${1:?usage: run-fuzzers.sh BUILD_DIR SECONDS [ENTRY...]}
seconds=${2:?usage: run-fuzzers.sh BUILD_DIR SECONDS [ENTRY...]}
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)

entries=("$@")
if [[ ${#entries[@]} -eq 0 ]]; then
  for source in "$root"/tests/fuzz/*_fuzzer.cpp; do
    name=$(basename "$source" _fuzzer.cpp)
    entries+=("$name")
  done
fi

# The entries write their inputs to scratch files (and the settings file is synced to disk on every
# save); in memory that costs nothing, so the same seconds try many more inputs.
if [[ -z "${TMPDIR:-}" && -d /dev/shm && -w /dev/shm ]]; then
  export TMPDIR=/dev/shm
fi

# Leaks that third-party libraries keep for the whole process are not findings.
export LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

artifacts="$build_dir/fuzz-artifacts"
mkdir -p "$artifacts"
failed=()
for name in "${entries[@]}"; do
  binary="$build_dir/bin/fuzz_$name"
  if [[ ! -x "$binary" ]]; then
    echo "fuzz_$name: not built" >&2
    failed+=("fuzz_$name (not built)")
    continue
  fi
  corpus="$build_dir/fuzz-corpus/$name"
  seeds="$root/tests/fuzz/corpus/$name"
  mkdir -p "$corpus"
  [[ -d "$seeds" ]] || seeds=""
  log="$build_dir/fuzz-$name.log"
  echo "fuzz_$name: ${seconds}s (log: $log)"
  # -timeout: one input taking this long counts as a hang. The time limit is also enforced from outside,
  # so a fuzzer stuck where libFuzzer cannot stop it still ends.
  timeout --kill-after=30 $((seconds + 120)) "$binary" -max_total_time="$seconds" -timeout=30 \
    -rss_limit_mb=3072 -print_final_stats=1 -artifact_prefix="$artifacts/$name-" \
    "$corpus" ${seeds:+"$seeds"} >"$log" 2>&1
  status=$?
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$log" | sed "s/^/  /"
  if [[ $status -ne 0 ]]; then
    echo "fuzz_$name FAILED (exit $status):" >&2
    grep -E 'ERROR|==ABORTING|fuzz check failed|Test unit written|SUMMARY' "$log" | head -20 >&2
    failed+=("fuzz_$name")
  fi
done

passed=$((${#entries[@]} - ${#failed[@]}))
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "Fuzzing found problems in: ${failed[*]}" >&2
  echo "fuzz: $passed passed, ${#failed[@]} failed"
  exit 1
fi
echo "Fuzzing: ${#entries[@]} entries ran ${seconds}s each without a finding."
echo "fuzz: $passed passed, 0 failed"
