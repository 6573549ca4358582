#!/usr/bin/env bash
# ormshm-launch with stand-ins for Proton and Steam's wrappers: the bridge lands right after the
# Proton verb, every argument arrives unchanged (spaces, quotes, "$" and ";" are not
# interpreted), and commands without Proton or without the bridge run as they were given.
#
# usage: launcher_test.sh LAUNCHER
set -u
launcher="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# A program folder: the launcher and a bridge beside it.
mkdir -p "$work/bin" "$work/proton dir"
cp "$launcher" "$work/bin/ormshm-launch"
touch "$work/bin/ormshm_bridge.exe"
# Stand-ins that print their arguments one a line.
for tool in "$work/proton dir/proton" "$work/wrapper"; do
    printf '#!/bin/sh\nfor a in "$@"; do printf "%%s\\n" "$a"; done\n' >"$tool"
    chmod +x "$tool"
done

expect() {
    local what="$1" expected="$2"
    shift 2
    local got
    got="$("$@" 2>/dev/null)"
    if [ "$got" != "$expected" ]; then
        echo "FAIL: $what"
        echo "  expected: $(printf '%q ' "$expected")"
        echo "  got:      $(printf '%q ' "$got")"
        failures=$((failures + 1))
    fi
}

bridge="$work/bin/ormshm_bridge.exe"
expect "bridge after the verb, arguments unchanged" \
    "$(printf '%s\n' waitforexitandrun "$bridge" "/games/a c/acs.exe" '-x=$(id);' "'q'")" \
    "$work/bin/ormshm-launch" "$work/proton dir/proton" waitforexitandrun "/games/a c/acs.exe" \
    '-x=$(id);' "'q'"
expect "behind a wrapper" \
    "$(printf '%s\n' --verb=waitforexitandrun -- "$work/proton dir/proton" run "$bridge" game.exe)" \
    "$work/bin/ormshm-launch" "$work/wrapper" --verb=waitforexitandrun -- \
    "$work/proton dir/proton" run game.exe
expect "no Proton: unchanged" "$(printf '%s\n' native-game --fast)" \
    "$work/bin/ormshm-launch" "$work/wrapper" native-game --fast
expect "Proton without a verb it knows: unchanged" "$(printf '%s\n' getcompatpath x)" \
    "$work/bin/ormshm-launch" "$work/proton dir/proton" getcompatpath x
rm "$bridge"
expect "no bridge: unchanged" "$(printf '%s\n' run game.exe)" \
    "$work/bin/ormshm-launch" "$work/proton dir/proton" run game.exe

if ! "$work/bin/ormshm-launch" >/dev/null 2>&1; then :; else
    echo "FAIL: no command is a usage error"
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] && echo "launcher: all cases passed"
exit "$failures"
