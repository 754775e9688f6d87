#!/usr/bin/env bash
# Runs every benchmark program of the build folder given as $1, then prints one line per
# program: PASS when it met every goal it tests (its exit status is 0), FAIL otherwise, with
# the program's own closing "result:" line. Exits non-zero when any program failed.
set -uo pipefail
build=${1:-build}
summary=()
failed=0
for program in "$build"/bench/bench_*; do
  [ -x "$program" ] || continue
  name=$(basename "$program")
  echo "== $name"
  config=$(mktemp -d)
  log=$(mktemp)
  BIBLIANT_CONFIG_DIR=$config "$program" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  result=$(grep '^result: ' "$log" | tail -n 1 | sed 's/^result: //')
  [ -n "$result" ] || result="no goal tested (information only)"
  rm -rf "$config" "$log"
  if [ "$status" -eq 0 ]; then
    summary+=("PASS  $name  $result")
  else
    summary+=("FAIL  $name  exit $status; $result")
    failed=1
  fi
  echo
done
echo "== summary"
printf '%s\n' "${summary[@]}"
exit $failed
