#!/usr/bin/env bash
# Checks the Debian packages that cpack wrote into FOLDER: the program package (ormix-rig) holds
# no stand-in and no simulator, so an installed rig never loads a simulated bus or runs a
# stand-in updater under a real component's name; the simulators package (ormix-rig-simulators)
# holds the simulators in their own folder and no stand-in either (those stay in the build tree).
#
# usage: check_packages.sh FOLDER   (exit status 1 and the offending files when a check fails)
set -euo pipefail
folder=${1:?usage: check_packages.sh FOLDER}

# The stand-ins carry the real components' names; any field-bus driver file counts as one, as
# the packages ship no real driver.
stand_in='^(ormdrv_.*|fwflash0)$'
simulator='^(board_sim|gt_console_sim|telemetry_player)$'

shopt -s nullglob
program=("$folder"/ormix-rig_*.deb)
simulators=("$folder"/ormix-rig-simulators_*.deb)
failed=0
fail() {
    echo "check_packages: $*" >&2
    failed=1
}
[ ${#program[@]} -eq 1 ] || fail "expected one ormix-rig_*.deb in $folder, found ${#program[@]}"
[ ${#simulators[@]} -eq 1 ] ||
    fail "expected one ormix-rig-simulators_*.deb in $folder, found ${#simulators[@]}"
[ "$failed" = 0 ] || exit 1

# Paths in a package, one a line (a link's target left off).
contents() {
    dpkg-deb -c "$1" | awk '{ print $6 }'
}
# The paths of package $1 whose file name matches the pattern $2.
named() {
    contents "$1" | awk -v pattern="$2" '{ n = $0; sub(/.*\//, "", n); if (n ~ pattern) print }'
}

if bad=$(named "${program[0]}" "$stand_in|$simulator") && [ -n "$bad" ]; then
    fail "$(basename "${program[0]}") holds stand-ins or simulators:"$'\n'"$bad"
fi
if bad=$(named "${simulators[0]}" "$stand_in") && [ -n "$bad" ]; then
    fail "$(basename "${simulators[0]}") holds stand-ins under a real component's name:"$'\n'"$bad"
fi
for name in board_sim gt_console_sim telemetry_player; do
    contents "${simulators[0]}" | grep -qx "\./usr/lib/ormix-rig/simulators/$name" ||
        fail "$(basename "${simulators[0]}") lacks simulators/$name"
done
# Every simulator package file lies in the simulators' own folder (or is one of its parents).
if bad=$(contents "${simulators[0]}" | grep -v -e '/$' -e '^\./usr/lib/ormix-rig/simulators/' \
        -e '^\./usr/share/doc/') && [ -n "$bad" ]; then
    fail "$(basename "${simulators[0]}") installs outside /usr/lib/ormix-rig/simulators:"$'\n'"$bad"
fi
[ "$failed" = 0 ] && echo "check_packages: the program package holds no stand-in or simulator"
exit $failed
