#!/bin/bash
# Builds the libFuzzer targets with the "fuzz" preset (clang, address and
# undefined-behaviour sanitizers) and runs each one for a bounded time.
#
# Usage: tests/fuzz/run-fuzz.sh [seconds per target, default 60] [target...]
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

status=0
for target in "$@"; do
  work=$build/corpus/$target
  findings=$build/findings/$target
  mkdir -p "$work" "$findings"
  echo "=== $target: ${seconds} s"
  # -max_len above the 512-byte block so that fields can straddle it.
  if ! "$build/$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$findings/" \
        "$work" "$root/tests/fuzz/corpus/$target" 2>"$build/$target.log"; then
    status=1
    echo "$target: FAULT FOUND, see $build/$target.log and $findings/"
  fi
  # libFuzzer's last status line and its final statistics.
  grep -E '^#[0-9]+.*(DONE|cov:)' "$build/$target.log" | tail -1 || true
  grep -E '^stat::' "$build/$target.log" || true
  echo "corpus: $(ls "$work" | wc -l) files"
done
exit $status
