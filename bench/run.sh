#!/usr/bin/env bash
# Builds and runs the benchmarks (by hand; CI only runs their smoke test). Each prints its
# figures, the ratio to a plain baseline measured in the same run, and one line per goal
# ("goal | what | figure | met/not met/did not run"). Every benchmark runs even when one
# before it fails; the end is one table of all goals. Exit status: 0 when every benchmark
# ran and reported every goal it has, 1 otherwise (whether goals were met or not).
#   bench/run.sh                     all benchmarks, full size
#   bench/run.sh bench_link [ARGS]   only that one (ARGS go to it)
# Large databases are filled once and kept in $KELVAN_BENCH_DATA (default build/bench-data).
# Machines are noisy: run on a quiet one, e.g. `nice bench/run.sh`, and compare ratios.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${KELVAN_BUILD_DIR:-build}
BIN=$BUILD_DIR/bin
DATA=${KELVAN_BENCH_DATA:-$BUILD_DIR/bench-data}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
BENCHES=(bench_link bench_intake bench_window_thread bench_charges bench_monitor bench_signalling bench_startup bench_ledger bench_rooms bench_store bench_web bench_central)
mkdir -p "$DATA"
LOG=$(mktemp -d)
trap 'rm -rf "$LOG"' EXIT

if ! scripts/build --target "${BENCHES[@]}" kelvan viva-sim >"$LOG/build" 2>&1; then
  tail -n 30 "$LOG/build"
  echo "bench/run.sh: the build failed; benchmarks that were built before still run" >&2
fi

args_of() {
  case $1 in
    bench_intake) echo "--db $DATA/intake-1m.db" ;;
    bench_charges|bench_startup|bench_web) echo "--db $DATA/bill-5m.db" ;;
    bench_store) echo "--db $DATA/store-2m.db" ;;
    bench_central) echo "--db $DATA/central-1m.db" ;;
  esac
}

failed=0
run() {
  local name=$1; shift
  local exe=$BIN/$name
  echo "== $name $*"
  if [ ! -x "$exe" ]; then
    echo "goal | $name | not built | did not run" | tee -a "$LOG/goals"
    failed=1
    return
  fi
  if ! "$exe" --goals >"$LOG/$name.goals" 2>"$LOG/$name.goals.err"; then
    echo "($name --goals failed: $(tail -n 1 "$LOG/$name.goals.err"))"
  fi
  local rc
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f "peak RSS: %M KiB" "$exe" "$@" 2>&1 | tee "$LOG/$name.out"
  else
    "$exe" "$@" 2>&1 | tee "$LOG/$name.out"
  fi
  rc=${PIPESTATUS[0]}
  grep '^goal | ' "$LOG/$name.out" >>"$LOG/goals"
  # Goals the benchmark has but did not report: it stopped before them.
  while IFS= read -r line; do
    local what=${line#goal | }
    if ! grep -qF "goal | $what | " "$LOG/$name.out"; then
      echo "goal | $what | $name stopped (exit $rc) | did not run" >>"$LOG/goals"
    fi
  done <"$LOG/$name.goals"
  if [ "$rc" -ne 0 ] || grep -q '| did not run$' "$LOG/$name.out"; then
    echo "($name exited with status $rc)"
    failed=1
  fi
}

if [ $# -gt 0 ]; then
  name=$1; shift
  run "$name" "$@"
else
  for name in "${BENCHES[@]}"; do
    # shellcheck disable=SC2046
    run "$name" $(args_of "$name")
  done
fi

echo
echo "== goals"
awk -F ' [|] ' '{ printf "%-78s %-46s %s\n", $2, $3, $4 }' "$LOG/goals"
if grep -q '| did not run$' "$LOG/goals" || [ "$failed" -ne 0 ]; then
  echo "bench/run.sh: a benchmark did not run (see above)"
  exit 1
fi
exit 0
