#!/usr/bin/env bash
# Runs the named test programs of a build folder, two at a time, each from its own build
# folder as CTest would; prints the output of every program that fails.
# A suite that runs longer than SUITE_TIMEOUT seconds (default 900) is stopped and fails.
# Usage: scripts/run_suites.sh BUILD_DIR SUITE...
set -uo pipefail
build=$1
shift
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
root=$(cd "$(dirname "$0")/.." && pwd)
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp ${TSAN_OPTIONS:-}"

run_one() {
    local suite=$1 program
    program=$(find "$build" -type f -name "$suite" -perm -u+x | head -n 1)
    if [ -z "$program" ]; then
        echo "$suite: not built in $build" | tee "$logs/$suite.log"
        echo 1 >"$logs/$suite.rc"
        return
    fi
    local start=$SECONDS
    local limit=${SUITE_TIMEOUT:-900}
    (cd "$(dirname "$program")" && timeout --kill-after=10 "$limit" "./$suite") >"$logs/$suite.log" 2>&1
    local rc=$?
    if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
        echo "$suite: stopped after $limit s, the limit of one suite" >>"$logs/$suite.log"
    fi
    echo "$suite: exit $rc after $((SECONDS - start)) s"
    echo $rc >"$logs/$suite.rc"
}

for suite in "$@"; do
    # At most two at a time.
    while [ "$(jobs -rp | wc -l)" -ge 2 ]; do
        wait -n
    done
    run_one "$suite" &
done
wait
failed=()
for suite in "$@"; do
    if [ "$(cat "$logs/$suite.rc" 2>/dev/null)" != 0 ]; then
        failed+=("$suite")
    fi
done
for suite in "${failed[@]}"; do
    echo "==== $suite failed:"
    tail -n 200 "$logs/$suite.log"
done
[ ${#failed[@]} -eq 0 ]
