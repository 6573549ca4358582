#!/usr/bin/env bash
# Prepares the Wine prefix the Wine tests share (a throw-away prefix in the build folder).
# Without wine64 it says so and succeeds: the Wine tests then skip with the same reason.
#
# usage: wine_prefix.sh WINE64 PREFIX
set -euo pipefail
wine64="$1"
prefix="$2"
if [ ! -x "$wine64" ]; then
    echo "wine_prefix: wine64 is not installed (scripts/setup.sh installs it); Wine tests skip"
    exit 0
fi
export WINEPREFIX="$prefix" WINEDEBUG=-all
# No .NET or HTML engine: the test programs need neither, and Wine would offer to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ -f "$prefix/system.reg" ]; then
    echo "wine_prefix: $prefix is ready"
    exit 0
fi
rm -rf "$prefix"
"$wine64" wineboot --init
# The server keeps the prefix open for a while after the last program; the tests start their
# own, so this one must be gone first.
wineserver="$(dirname "$wine64")/wineserver"
[ -x "$wineserver" ] || wineserver="$(command -v wineserver || true)"
[ -n "$wineserver" ] && "$wineserver" -w
echo "wine_prefix: made $prefix"
