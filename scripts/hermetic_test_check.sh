#!/usr/bin/env bash
# Checks scripts/hermetic_test.sh with a checkout and a build tree under /tmp, as a clone there
# has them: the program runs, the source and build trees are visible at their own paths, and the
# rest of /tmp and /dev/shm stays hidden. Exits 77 (skipped) where the wrapper cannot isolate.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd -P)

root=$(mktemp -d /tmp/hermetic-check.XXXXXX)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/src/scripts" "$root/build/tests" "$root/other"
cp "$here/hermetic_test.sh" "$root/src/scripts/"
: >"$root/build/CMakeCache.txt"
echo build >"$root/build/marker"
echo hidden >"$root/other/secret"
cat >"$root/build/tests/probe" <<PROBE
#!/bin/sh
failed=0
check() { if ! eval "\$1"; then echo "probe: not so: \$1"; failed=1; fi; }
check '[ -r "$root/build/marker" ]'
check '[ -r "$root/src/scripts/hermetic_test.sh" ]'
check '[ ! -e "$root/other/secret" ]'
check '[ "\$(ls -A /dev/shm)" = "" ]'
check 'echo x >"\$TMPDIR/probe-wrote-here"'
check '[ "\$(pwd -P)" = "$root/build/tests" ]'
exit \$failed
PROBE
chmod +x "$root/build/tests/probe"

status=0
output=$(cd "$root/build/tests" && bash "$root/src/scripts/hermetic_test.sh" "$root/build/tests/probe" 2>&1) ||
    status=$?
if printf '%s\n' "$output" | grep -q '^hermetic_test: not isolated'; then
    printf '%s\n' "$output"
    exit 77
fi
printf '%s\n' "$output"
if [ "$status" != 0 ]; then
    echo "hermetic_test_check: the probe under $root failed (exit $status)" >&2
    exit 1
fi
[ ! -e /tmp/probe-wrote-here ] || {
    echo "hermetic_test_check: the probe's temporary file reached the machine's /tmp" >&2
    exit 1
}
echo "hermetic_test_check: a checkout under /tmp runs isolated with its trees visible"
