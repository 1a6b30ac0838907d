#!/bin/bash
# Builds the libFuzzer targets with the "fuzz" preset (clang, address and
# undefined-behaviour sanitizers) and runs each one for a bounded time.
#
# Usage: tests/fuzz/run-fuzz.sh [seconds per target, default 60] [target...]
#
# Each target runs in KPG_FUZZ_JOBS processes at once (default 8, at most
# the cores there are), sharing one corpus; the executions reported are
# their sum, the edges the most any of them reached.
#
# Each fuzzer starts from its seed corpus in tests/fuzz/corpus/<target>/ and
# keeps what it finds in build-fuzz/tests/fuzz/corpus/<target>/ (the seeds
# stay untouched). Crash, leak and timeout inputs land in
# build-fuzz/tests/fuzz/findings/<target>/; replay one with
# build-fuzz/tests/fuzz/<target>_replay <file>.
set -euo pipefail

seconds=${1:-60}
shift || true
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target kpg_fuzzers -j"$(nproc)"

build=$root/build-fuzz/tests/fuzz
if [ $# -eq 0 ]; then
  set -- $(cd "$root/tests/fuzz/corpus" && ls -d */ | tr -d /)
fi

jobs=${KPG_FUZZ_JOBS:-8}
cores=$(nproc)
[ "$jobs" -le "$cores" ] || jobs=$cores

status=0
for target in "$@"; do
  work=$build/corpus/$target
  findings=$build/findings/$target
  logs=$build/logs/$target
  mkdir -p "$work" "$findings"
  rm -rf "$logs"
  mkdir -p "$logs"
  echo "=== $target: ${seconds} s, $jobs processes"
  # -max_len above the 512-byte block so that fields can straddle it; a
  # run of the whole guide takes a key a byte, and 256 keys reach every
  # screen many times over, where longer runs only slow the search.
  max_len=4096
  [ "$target" != guide_keys_fuzz ] || max_len=256
  for job in $(seq 1 "$jobs"); do
    "$build/$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
      -print_final_stats=1 -artifact_prefix="$findings/" \
      "$work" "$root/tests/fuzz/corpus/$target" 2>"$logs/$job.log" &
  done
  failed=0
  for job in $(jobs -p); do
    wait "$job" || failed=1
  done
  if [ $failed -ne 0 ] || [ -n "$(ls -A "$findings")" ]; then
    status=1
    echo "$target: FAULT FOUND, see $logs/ and $findings/"
  fi
  # The processes' final statistics: executions summed, edges at most.
  cat "$logs"/*.log | awk -v target="$target" '
    /^stat::number_of_executed_units:/ { runs += $2 }
    /^stat::average_exec_per_sec:/ { rate += $2 }
    /^#[0-9]+.*cov: / { for (i = 1; i <= NF; ++i) if ($i == "cov:" && $(i + 1) > edges) edges = $(i + 1) }
    END { printf "%s: executions %d, %d a second, edges %d\n", target, runs, rate, edges }'
  echo "corpus: $(ls "$work" | wc -l) files, findings: $(ls "$findings" | wc -l)"
done
exit $status
