#!/usr/bin/env bash
# Runs one end-to-end test program where nothing else on the machine can be found or reached:
# its own PID namespace (no other process can be found by name), a mount namespace with a
# private /proc, /dev/shm and /tmp (no other shared-memory block, lock file or temporary
# folder), and a network namespace with only the loopback interface (no other listener, and
# broadcasts stay inside). Creating namespaces needs root, which CI has; elsewhere the program
# runs as it is and the reason is printed, so a failure caused by another program is explained.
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

# --kill-child: when the test runner kills this script (time-out), the namespace's first
# process dies and the kernel ends every process left in it. Mounts made inside stay private
# (unshare's default propagation).
exec unshare --pid --fork --kill-child --mount --mount-proc --net -- /bin/sh -c '
    set -e
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs /dev/shm
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs /tmp
    ip link set lo up
    unset XDG_RUNTIME_DIR
    export TMPDIR=/tmp
    set +e
    "$@"
' hermetic_test "$@"
