#!/usr/bin/env bash
# Runs the tests that check that a peer of another user is refused on the session sockets as a
# user without root, so that their user-namespace path is tried too (as root they run the peer
# as "nobody"). Run as root, it makes the user bibliant-ci when missing (with subordinate ids,
# which newuidmap needs) and runs the tests as that user through setpriv; run as another user,
# it runs them as that user. Usage: scripts/unprivileged_tests.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
filter='*RefusesAPeerOfAnotherUser*'
suites=("$build/tests/platform/test_platform" "$build/tests/addin/test_host_link_serve")
user=bibliant-ci

as_user=()
if [ "$(id -u)" -eq 0 ]; then
    if ! id "$user" >/dev/null 2>&1; then
        useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
    fi
    # A system user gets no subordinate ids by itself.
    for file in /etc/subuid /etc/subgid; do
        touch "$file"
        grep -q "^$user:" "$file" || echo "$user:3000000:65536" >>"$file"
    done
    as_user=(setpriv --reuid="$user" --regid="$user" --init-groups --reset-env)
fi

status=0
for suite in "${suites[@]}"; do
    if [ ! -x "$suite" ]; then
        echo "$(basename "$suite"): not built in $build" >&2
        status=1
        continue
    fi
    if [ ${#as_user[@]} -ne 0 ] && ! "${as_user[@]}" test -x "$suite"; then
        echo "$(basename "$suite"): user $user cannot reach $suite; skipped" >&2
        continue
    fi
    log=$(mktemp)
    # The test must run, not skip: a skip here means the kernel or the set-up refused.
    if (cd "$(dirname "$suite")" && "${as_user[@]}" env TMPDIR=/tmp "$suite" \
        --gtest_filter="$filter" --gtest_brief=0) >"$log" 2>&1 &&
        grep -q '\[  PASSED  \] 1 test' "$log" && ! grep -q '\[  SKIPPED \]' "$log"; then
        echo "$(basename "$suite"): passed as $(${as_user[@]+"${as_user[@]}"} id -un)"
    else
        cat "$log" >&2
        status=1
    fi
    rm -f "$log"
done
exit $status
