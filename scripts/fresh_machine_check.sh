#!/usr/bin/env bash
# Tries the README's set-up the way a newcomer would: a fresh Debian 12 tree made with
# debootstrap (only make and git added, to clone and to type the command), a clean clone of
# this repository's HEAD, nothing installed by hand, and then `make test` (or the command
# given) inside it through chroot. The shared sample files are mounted read-only beside the
# clone, as CI has them. Needs root (debootstrap, mounts, chroot) and Debian's package mirror.
#
#   sudo scripts/fresh_machine_check.sh [--dir DIR] [--keep] [COMMAND...]
#
#   --dir DIR  where the tree is made (default /var/tmp/bibliant-fresh; emptied first)
#   --keep     leave the tree in place afterwards (a second run of COMMAND can then use it with
#              --reuse, for example to time a second .ci/run)
#   --reuse    use the tree of an earlier --keep run (no new tree, no new clone); its clone is
#              brought to this repository's HEAD, as a machine that ran CI before gets new commits
#   --fresh    debootstrap anew even when a base tree from an earlier run is cached
#
# The tree debootstrap made (before anything else) is cached as a tarball under
# ~/.cache/bibliant/ for a week, so that later checks start from the same fresh tree without
# downloading it again.
#
# Examples: scripts/fresh_machine_check.sh               # make test on a fresh machine
#           scripts/fresh_machine_check.sh --keep .ci/run
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
shared="$(cd "$repo/.." && pwd)/shared"
dir=/var/tmp/bibliant-fresh
keep=0
reuse=0
fresh=0
base_cache="${XDG_CACHE_HOME:-$HOME/.cache}/bibliant/bookworm-minbase.tar"
while (($#)); do
    case "$1" in
    --dir) dir="$2"; shift ;;
    --keep) keep=1 ;;
    --reuse) reuse=1; keep=1 ;;
    --fresh) fresh=1 ;;
    -h | --help) awk 'NR > 1 && !/^#/ { exit } NR > 1' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) break ;;
    esac
    shift
done
command=("$@")
((${#command[@]})) || command=(make test)

if [[ $(id -u) -ne 0 ]]; then
    echo "fresh_machine_check: needs root (debootstrap, mount, chroot)" >&2
    exit 2
fi
if ! command -v debootstrap >/dev/null; then
    apt-get install -y -qq debootstrap >/dev/null
fi

mounts=()
cleanup() {
    local m
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount -l "${mounts[i]}" 2>/dev/null || true
    done
    if ((!keep)); then
        rm -rf --one-file-system "$dir"
    fi
}
trap cleanup EXIT
bind() { # bind SOURCE TARGET [ro]
    mkdir -p "$2"
    mount --bind "$1" "$2"
    mounts+=("$2")
    if [[ "${3:-}" == ro ]]; then
        mount -o remount,bind,ro "$2"
    fi
}

start=$SECONDS
if ((!reuse)); then
    rm -rf --one-file-system "$dir"
    mkdir -p "$dir"
    if ((!fresh)) && [[ -n "$(find "$base_cache" -mtime -7 2>/dev/null)" ]]; then
        echo "== the debootstrap tree of $(date -r "$base_cache" +%F) into $dir"
        tar -xf "$base_cache" -C "$dir"
        # debootstrap's own sources.list is the one list of sources the tree needs.
        rm -f "$dir/etc/apt/sources.list.d/debian.sources"
    else
        echo "== debootstrap bookworm into $dir"
        debootstrap --variant=minbase --include=make,git,ca-certificates bookworm "$dir" \
            http://deb.debian.org/debian >"$dir.debootstrap.log" 2>&1 ||
            { tail -20 "$dir.debootstrap.log" >&2; exit 1; }
        mkdir -p "$(dirname "$base_cache")"
        tar -cf "$base_cache.part" -C "$dir" . && mv "$base_cache.part" "$base_cache"
    fi
    echo "== a clean clone of $(git -C "$repo" rev-parse --short HEAD)"
    git clone -q --no-local "$repo" "$dir/work/bibliant"
    git -C "$dir/work/bibliant" checkout -q "$(git -C "$repo" rev-parse HEAD)"
    echo "tree ready after $((SECONDS - start)) s"
else
    echo "== the clone of the earlier run brought to $(git -C "$repo" rev-parse --short HEAD)"
    git -C "$dir/work/bibliant" fetch -q --no-tags "$repo" HEAD
    git -C "$dir/work/bibliant" checkout -q --detach FETCH_HEAD
fi
# The sources of a standard Debian 12 installation: the release, its updates and its security
# updates (debootstrap writes only the first).
if ! grep -q bookworm-security "$dir/etc/apt/sources.list"; then
    printf '%s\n' "deb http://deb.debian.org/debian bookworm-updates main" \
        "deb http://deb.debian.org/debian-security bookworm-security main" >>"$dir/etc/apt/sources.list"
    chroot "$dir" apt-get update -qq >/dev/null
fi
cp /etc/resolv.conf "$dir/etc/resolv.conf"
mount -t proc proc "$dir/proc" && mounts+=("$dir/proc")
bind /sys "$dir/sys"
bind /dev "$dir/dev"
mount -t devpts devpts "$dir/dev/pts" -o newinstance,ptmxmode=0666 2>/dev/null &&
    mounts+=("$dir/dev/pts") || true
mount -t tmpfs tmpfs "$dir/dev/shm" && mounts+=("$dir/dev/shm")
mount -t tmpfs tmpfs "$dir/tmp" && mounts+=("$dir/tmp")
if [[ -d "$shared" ]]; then
    bind "$shared" "$dir/work/shared" ro
fi

echo "== ${command[*]} in the fresh tree"
run_start=$SECONDS
status=0
# The tree becomes the root of a mount namespace of its own (pivot_root) rather than a chroot: the
# kernel refuses user namespaces inside a chroot, and the tests of a peer of another user need one.
unshare --mount --propagation private -- /bin/bash -c '
    set -e
    mount --rbind "$1" "$1"
    cd "$1"
    mkdir -p .old-root
    pivot_root . .old-root
    umount -l /.old-root
    rmdir /.old-root
    shift
    exec /usr/bin/env -i HOME=/root TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        /bin/bash -c "cd /work/bibliant && \"\$@\"" bash "$@"' bash "$dir" "${command[@]}" || status=$?
echo "== ${command[*]}: exit $status after $((SECONDS - run_start)) s (all: $((SECONDS - start)) s)"
exit $status
