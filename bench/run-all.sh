#!/usr/bin/env bash
# Builds every benchmark of bench/ (Release), runs each one and prints one table:
# each figure, its peer measured in the same run, and the ratio.
#
#   bench/run-all.sh            everything
#   QP_BENCH_ONLY="regex colouring" bench/run-all.sh   only some of them
#
# Ratios read "how many times better ours is": peer time / our time, or our
# throughput / peer throughput. Above 1 means we are faster.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build="$root/build-bench"
results="$build/results"

scripts/install-deps.sh
if [[ -x bench/install-inputs.sh ]]; then bench/install-inputs.sh; fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQP_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target \
  bench_highlighters bench_colouring bench_regex bench_startup bench_open bench_longline bench_search \
  bench_markall bench_plugins
mkdir -p "$results"

only="${QP_BENCH_ONLY:-highlighters colouring regex startup open longline search markall plugins}"
want() { [[ " $only " == *" $1 "* ]]; }
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

run_gbench() {  # name, then extra arguments
  local name="$1"
  shift
  echo "-- $name" >&2
  "$build/out/bench_$name" --benchmark_out="$results/$name.json" --benchmark_out_format=json "$@" \
    >"$results/$name.txt" 2>&1 || { echo "bench_$name failed, see $results/$name.txt" >&2; return 0; }
}

want highlighters && run_gbench highlighters
want regex && run_gbench regex
want startup && run_gbench startup
want open && run_gbench open
want longline && run_gbench longline
want markall && run_gbench markall
want plugins && run_gbench plugins
if want colouring; then
  echo "-- colouring" >&2
  "$build/out/bench_colouring" >"$results/colouring.txt" 2>&1 || echo "bench_colouring failed" >&2
fi
if want search; then
  echo "-- search" >&2
  "$build/out/bench_search" >"$results/search.txt" 2>&1 || echo "bench_search failed" >&2
fi

python3 "$root/bench/report.py" "$results"
