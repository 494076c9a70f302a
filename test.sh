#!/usr/bin/env bash
# Installs what is missing, builds and runs every test; non-zero when anything fails.
#   1. the whole project (Release) and every test through ctest (windows offscreen,
#      end-to-end tests under their own Xvfb);
#   2. the two cores under AddressSanitizer/UndefinedBehaviorSanitizer, and each
#      fuzz target for a bounded time over its seed corpus (scripts/test-sanitize.sh);
#   3. the sources' formatting against .clang-format (scripts/check-format.sh).
# Both runs check that only src/platform talks to Scintilla, the web engine,
# libjpeg and the dynamic loader (scripts/check-includes.sh).
#   ./test.sh --quick   only step 1 and that check, for the edit–test loop
set -uo pipefail
quick=0
if [[ "${1:-}" == "--quick" ]]; then quick=1; fi
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"
jobs="$(nproc)"
logs="$here/build/test-logs"

scripts/build.sh || exit 1
mkdir -p "$logs"

status=0
scripts/check-includes.sh || status=1
(cd build && ctest --output-on-failure -j"$jobs" --timeout 600) 2>&1 | tee "$logs/ctest.log"
[[ ${PIPESTATUS[0]} -eq 0 ]] || status=1

if ((quick)); then
  : >"$logs/sanitize.log"
else
  scripts/test-sanitize.sh 2>&1 | tee "$logs/sanitize.log"
  [[ ${PIPESTATUS[0]} -eq 0 ]] || status=1
  scripts/check-format.sh || status=1
fi

# One closing line over both runs.
total=0
failed=0
for log in "$logs/ctest.log" "$logs/sanitize.log"; do
  line=$(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$log" | tail -1)
  if [[ -n "$line" ]]; then
    f=$(awk '{print $1}' <<<"$line")
    t=$(awk '{print $NF}' <<<"$line")
    total=$((total + t))
    failed=$((failed + f))
  fi
done
fuzz_failed=$(grep -c '^FUZZ FAILED' "$logs/sanitize.log" || true)
fuzz_total=$(grep -c '^FUZZ ' "$logs/sanitize.log" || true)
total=$((total + fuzz_total))
failed=$((failed + fuzz_failed))
if ((status != 0 && failed == 0)); then failed=1; fi
echo "$((total - failed)) passed, $failed failed"
exit $status
