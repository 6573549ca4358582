#!/usr/bin/env bash
# Installs every Debian package the suite needs to build, test and run.
# Idempotent and quiet: packages already present are skipped without touching apt.
# Works as root directly and through sudo otherwise.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
    libgtest-dev libgmock-dev libbenchmark-dev
    libsodium-dev libflatbuffers-dev flatbuffers-compiler
    libevdev-dev libasound2-dev
    qt6-base-dev
    # scripts/screenshots.sh: a virtual X server, and a font for the window's Japanese texts
    xvfb fonts-ipafont-gothic
    # Windows pieces for games under Proton (plug-ins, bridge): cross compilers, and Wine to test them
    g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine64
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "setup: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
    exit 1
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq >/dev/null
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
