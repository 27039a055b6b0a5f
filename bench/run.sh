#!/usr/bin/env bash
# Builds and runs the benchmarks (by hand; CI never runs them). Each prints its figures and
# the ratio to a plain baseline measured in the same run; peak memory comes from time -v.
#   bench/run.sh            all benchmarks
#   bench/run.sh bench_link only that one (extra arguments go to it)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${KELVAN_BUILD_DIR:-build}
scripts/build --target bench_link bench_intake bench_window_thread bench_charges bench_monitor bench_signalling bench_central viva-sim >/dev/null

run() {
  local name=$1; shift
  echo "== $name"
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f "peak RSS: %M KiB" "$BUILD_DIR/bin/$name" "$@"
  else
    "$BUILD_DIR/bin/$name" "$@"
  fi
}

if [ $# -gt 0 ]; then
  run "$@"
else
  run bench_link
  run bench_intake
  run bench_window_thread
  run bench_charges
  run bench_monitor
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} run bench_signalling
  # Needs postgresql-15 (scripts/setup-test): it starts a server of its own.
  run bench_central
fi
