#!/usr/bin/env bash
# The two cores under AddressSanitizer and UndefinedBehaviorSanitizer, then every
# fuzz target for a bounded time over its committed seed corpus.
#   FUZZ_SECONDS=600 scripts/test-sanitize.sh   runs each fuzzer ten minutes
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"
fuzz_seconds="${FUZZ_SECONDS:-30}"
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

echo "== Kerne mit ASan/UBSan"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQP_CORES_ONLY=ON -DQP_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$jobs")

echo "== Fuzzing (${fuzz_seconds} s je Ziel)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQP_FUZZ=ON >/dev/null
targets=$(cd fuzz && ls fuzz_*.cpp 2>/dev/null | sed 's/\.cpp$//')
for t in $targets; do
  cmake --build build-fuzz -j"$jobs" --target "$t"
done
failed=0
for t in $targets; do
  corpus="fuzz/corpus/${t#fuzz_}"
  work="build-fuzz/corpus-$t"
  rm -rf "$work" && mkdir -p "$work"
  if [[ -d "$corpus" ]]; then cp -r "$corpus"/. "$work"/; fi
  echo "-- $t"
  if (cd build-fuzz && "./out/$t" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=0 "corpus-$t" 2>"fuzz-$t.log"); then
    echo "FUZZ passed: $t"
  else
    tail -40 "build-fuzz/fuzz-$t.log"
    echo "FUZZ FAILED: $t"
    failed=1
  fi
done
if ((failed)); then
  echo "Fuzzing hat Fehler gefunden" >&2
  exit 1
fi
echo "sanitize: all passed"
