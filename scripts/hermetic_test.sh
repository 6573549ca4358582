#!/usr/bin/env bash
# Runs one end-to-end test program where nothing else on the machine can be found or reached:
# its own PID namespace (no other process can be found by name), a mount namespace with a
# private /proc, /dev/shm and /tmp (no other shared-memory block, lock file or temporary
# folder), and a network namespace with only the loopback interface (no other listener, and
# broadcasts stay inside). Creating namespaces needs root, which CI has; elsewhere the program
# runs as it is and the reason is printed, so a failure caused by another program is explained.
#
# A checkout or build under /tmp stays visible: the source tree (the one holding this script),
# the build tree (the nearest folder above the program holding CMakeCache.txt, else the
# program's folder) and the working folder are bound back into the private /tmp at their own
# paths; everything else of the machine's /tmp stays hidden.
#
# usage: hermetic_test.sh PROGRAM [ARGS...]   (the exit status is the program's)
set -u

listing=0
for arg in "$@"; do
    if [ "$arg" = "--gtest_list_tests" ]; then
        listing=1
    fi
done

reason=""
if [ "$(id -u)" != 0 ]; then
    reason="not running as root"
elif ! command -v unshare >/dev/null 2>&1; then
    reason="unshare (util-linux) not found"
elif ! command -v ip >/dev/null 2>&1; then
    reason="ip (iproute2) not found to bring up the loopback interface"
elif ! unshare --pid --fork --mount --net true 2>/dev/null; then
    reason="this system does not allow new PID, mount and network namespaces"
fi

if [ -n "$reason" ]; then
    # The test list is read by the build; keep its output to the list.
    if [ "$listing" = 0 ]; then
        echo "hermetic_test: not isolated ($reason): other processes, shared-memory blocks" \
             "and listeners on this machine are visible to this test" >&2
    fi
    exec "$@"
fi

# The folders under /tmp that the test needs, outermost first (one inside another is covered
# by it).
kept_under_tmp() {
    local source build cwd program
    source=$(cd "$(dirname "$0")/.." && pwd -P)
    program=$(realpath -e -- "$1" 2>/dev/null || command -v -- "$1" || true)
    build=$(dirname -- "${program:-.}")
    local dir=$build
    while [ "$dir" != / ] && [ ! -e "$dir/CMakeCache.txt" ]; do
        dir=$(dirname -- "$dir")
    done
    [ "$dir" != / ] && build=$dir
    cwd=$(pwd -P)
    local kept=() path k inside
    while IFS= read -r path; do
        case $path in /tmp/?*) ;; *) continue ;; esac
        inside=0
        for k in "${kept[@]}"; do
            case $path/ in "$k"/*) inside=1 ;; esac
        done
        [ "$inside" = 0 ] && kept+=("$path")
    done < <(printf '%s\n' "$source" "$build" "$cwd" | LC_ALL=C sort -u)
    [ ${#kept[@]} -eq 0 ] || printf '%s\n' "${kept[@]}"
}
HERMETIC_KEEP=$(kept_under_tmp "$1")
export HERMETIC_KEEP

# --kill-child: when the test runner kills this script (time-out), the namespace's first
# process dies and the kernel ends every process left in it. Mounts made inside stay private
# (unshare's default propagation), so the new /tmp is built aside in the private /dev/shm, the
# kept folders bound into it, and then moved over /tmp.
exec unshare --pid --fork --kill-child --mount --mount-proc --net -- /bin/sh -c '
    set -e
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs /dev/shm
    staging=$(mktemp -d /dev/shm/hermetic-tmp.XXXXXX)
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$staging"
    printf "%s\n" "$HERMETIC_KEEP" | while IFS= read -r path; do
        [ -n "$path" ] || continue
        mkdir -p "$staging${path#/tmp}"
        mount --bind "$path" "$staging${path#/tmp}"
    done
    mount --move "$staging" /tmp
    rmdir "$staging"
    ip link set lo up
    unset XDG_RUNTIME_DIR HERMETIC_KEEP
    export TMPDIR=/tmp
    set +e
    "$@"
' hermetic_test "$@"
